// A record a simulated device keeps of what the host did, for tests to
// assert on, holding only its newest entries as the request log does: the
// simulator is part of the library, and a program that opens a camera again
// and again for hours must not grow without end. What was dropped is said,
// never hidden: the count takes in every entry, dropped() tells what a list
// read lacks, and a list read that lacks some says so once on the error
// output. Its owner's lock guards it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <vector>

namespace sim {

// Says on the error output, once for each `said`, that a read of `what`
// lacks its oldest `dropped` entries (`unit`), the record keeping `kept`.
void sayDropped(bool* said, const char* what, size_t dropped, const char* unit, size_t kept);

template <class T>
class KeptRecord {
public:
    static constexpr size_t kKept = 16384;

    explicit KeptRecord(const char* what, size_t kept = kKept, const char* unit = "entries")
        : what_(what), unit_(unit), kept_(std::max<size_t>(kept, 1)) {}

    void add(T entry) {
        if (entries_.size() == kept_) entries_.pop_front();
        entries_.push_back(std::move(entry));
        ++count_;
    }
    // A run of entries at once (the bytes of one bulk write).
    template <class It>
    void add(It first, It last) {
        const size_t n = static_cast<size_t>(std::distance(first, last));
        entries_.insert(entries_.end(), first, last);
        if (entries_.size() > kept_) {
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - kept_));
        }
        count_ += n;
    }

    // The entries from the `from`-th taken (0: the first) on, oldest first.
    std::vector<T> entries(size_t from = 0) const {
        const size_t gone = dropped();
        if (from < gone) sayDropped(&said_, what_, gone - from, unit_, kept_);
        const size_t skip = std::min(from > gone ? from - gone : 0, entries_.size());
        return std::vector<T>(entries_.begin() + static_cast<std::ptrdiff_t>(skip), entries_.end());
    }
    // Every entry taken, those dropped too.
    size_t count() const { return count_; }
    size_t dropped() const { return count_ - entries_.size(); }

private:
    const char* what_;
    const char* unit_;
    size_t kept_;
    std::deque<T> entries_;
    size_t count_ = 0;
    mutable bool said_ = false;
};

}  // namespace sim

#include "sim/bus/SparseMemory.h"

#include <algorithm>
#include <cstring>

namespace sim {

SparseMemory::Page& SparseMemory::page(uint64_t number) {
    auto it = pages_.find(number);
    if (it == pages_.end()) {
        it = pages_.emplace(number, Page{}).first;
        it->second.fill(blank_);
    }
    return it->second;
}

template <class Span>
void SparseMemory::forEachSpan(uint64_t address, size_t length, Span&& span) {
    size_t done = 0;
    while (done < length) {
        const uint64_t offset = (address + done) % kPage;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, kPage - offset));
        span((address + done) / kPage, static_cast<size_t>(offset), done, n);
        done += n;
    }
}

void SparseMemory::write(uint64_t address, const uint8_t* data, size_t length) {
    forEachSpan(address, length, [&](uint64_t number, size_t offset, size_t done, size_t n) {
        std::memcpy(page(number).data() + offset, data + done, n);
    });
}

void SparseMemory::read(uint64_t address, uint8_t* data, size_t length) const {
    forEachSpan(address, length, [&](uint64_t number, size_t offset, size_t done, size_t n) {
        auto it = pages_.find(number);
        if (it != pages_.end()) {
            std::memcpy(data + done, it->second.data() + offset, n);
        } else {
            std::memset(data + done, blank_, n);
        }
    });
}

std::vector<uint8_t> SparseMemory::read(uint64_t address, size_t length) const {
    std::vector<uint8_t> bytes(length);
    read(address, bytes.data(), length);
    return bytes;
}

void SparseMemory::clear(uint64_t address, size_t length) {
    forEachSpan(address, length, [&](uint64_t number, size_t offset, size_t, size_t n) {
        if (n == kPage) {
            pages_.erase(number);
            return;
        }
        auto it = pages_.find(number);
        if (it != pages_.end()) std::memset(it->second.data() + offset, blank_, n);
    });
}

}  // namespace sim

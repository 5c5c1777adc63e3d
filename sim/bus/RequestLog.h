// What a simulated device was asked to do, in order, for tests to assert
// on: setup packets with their data, I/O control codes, bulk data, pipe
// resets and aborts, port resets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct LogEntry {
    enum class Kind {
        Control,    // control transfer on endpoint 0 (setup packet + data stage)
        BulkOut,    // data handed to an OUT endpoint
        BulkIn,     // an IN transfer completed (data delivered)
        Ioctl,      // any I/O control code (logged before the specific entry)
        ResetPipe,
        AbortPipe,
        PortReset,
        Policy,     // WinUSB pipe policy set (not gets: the hot-plug check polls them)
    };
    Kind kind;
    uint32_t code = 0;  // I/O control code (Ioctl) or policy type (Policy)
    uint8_t endpoint = 0;
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    // OUT data, or IN data delivered (of a BulkIn entry only the first kInDataKept bytes).
    std::vector<uint8_t> data{};
    uint32_t bytes = 0;   // bytes moved (bulk and control data stages)
    uint32_t status = 0;  // 0 = success, else the error or status the request ended with
    double timeMs = 0;    // platform clock, set by RequestLog::add

    // Streams move far more IN data than a test looks at.
    static constexpr size_t kInDataKept = 256;
};

// Keeps the newest entries only, as the frame record keeps the newest frames:
// a live stream at full rate adds hundreds a second for as long as it runs.
// What was dropped is said, never hidden: the counts take in every entry
// since the last clear, dropped() tells that a list read lacks its oldest,
// and a list read that lacks some says so once on the error output.
class RequestLog {
public:
    static constexpr size_t kKept = 65536;

    explicit RequestLog(size_t kept = kKept);

    void add(LogEntry entry);
    // The entries kept, oldest first.
    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> entries(LogEntry::Kind kind) const;
    // Control transfers of one request code, in order.
    std::vector<LogEntry> controls(uint8_t request) const;
    // The `nth` (from 0) control transfer of the request code since the last
    // clear; false when there was none or it is no longer kept.
    bool control(uint8_t request, size_t nth, LogEntry* out) const;
    // Entries added since the last clear, those dropped included.
    size_t count(LogEntry::Kind kind) const;
    size_t controlCount(uint8_t request) const;
    // Entries dropped since the last clear to keep the bound.
    size_t dropped() const;
    size_t dropped(LogEntry::Kind kind) const;
    void clear();

private:
    static constexpr size_t kKinds = 8;
    static_assert(static_cast<size_t>(LogEntry::Kind::Policy) < kKinds, "a count for every kind");

    const size_t kept_;
    mutable std::mutex mutex_;
    std::deque<LogEntry> entries_;
    std::array<size_t, kKinds> added_{};
    std::array<size_t, kKinds> dropped_{};
    std::array<size_t, 256> controlsAdded_{};
    std::array<size_t, 256> controlsDropped_{};
    mutable bool said_ = false;  // that entries were dropped, since the last clear

    void sayDropped(size_t dropped) const;
};

std::string describe(const LogEntry& entry);

}  // namespace sim

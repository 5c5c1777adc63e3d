// Everything a simulated device was asked to do, in order, for tests to
// assert on: setup packets with their data, I/O control codes, bulk data,
// pipe resets and aborts, port resets.
#pragma once

#include <cstdint>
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

class RequestLog {
public:
    void add(LogEntry entry);
    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> entries(LogEntry::Kind kind) const;
    // Control transfers of one request code, in order.
    std::vector<LogEntry> controls(uint8_t request) const;
    size_t count(LogEntry::Kind kind) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

std::string describe(const LogEntry& entry);

}  // namespace sim

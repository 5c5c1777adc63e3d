#include "sim/bus/RequestLog.h"

#include <cstdio>

#include "platform/Clock.h"

namespace sim {

void RequestLog::add(LogEntry entry) {
    entry.timeMs = platform::clock::nowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<LogEntry> RequestLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<LogEntry> RequestLog::entries(LogEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LogEntry> out;
    for (const LogEntry& e : entries_) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

std::vector<LogEntry> RequestLog::controls(uint8_t request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LogEntry> out;
    for (const LogEntry& e : entries_) {
        if (e.kind == LogEntry::Kind::Control && e.request == request) out.push_back(e);
    }
    return out;
}

size_t RequestLog::count(LogEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const LogEntry& e : entries_) n += e.kind == kind ? 1 : 0;
    return n;
}

void RequestLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

namespace {

const char* kindName(LogEntry::Kind kind) {
    switch (kind) {
        case LogEntry::Kind::Control: return "Control";
        case LogEntry::Kind::BulkOut: return "BulkOut";
        case LogEntry::Kind::BulkIn: return "BulkIn";
        case LogEntry::Kind::Ioctl: return "Ioctl";
        case LogEntry::Kind::ResetPipe: return "ResetPipe";
        case LogEntry::Kind::AbortPipe: return "AbortPipe";
        case LogEntry::Kind::PortReset: return "PortReset";
        case LogEntry::Kind::Policy: return "Policy";
    }
    return "?";
}

// The first bytes in hex; a failure message needs no more to show a mismatch.
std::string hexBytes(const std::vector<uint8_t>& data) {
    constexpr size_t kShown = 32;
    std::string text = "[";
    char byte[4];
    for (size_t i = 0; i < data.size() && i < kShown; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
        text += byte;
    }
    if (data.size() > kShown) text += " ...+" + std::to_string(data.size() - kShown);
    return text + "]";
}

}  // namespace

std::string describe(const LogEntry& e) {
    char head[160];
    switch (e.kind) {
        case LogEntry::Kind::Control:
            std::snprintf(head, sizeof head, "Control type=%02X request=%02X value=%04X index=%04X length=%u",
                          e.requestType, e.request, e.value, e.index, e.length);
            break;
        case LogEntry::Kind::BulkOut:
        case LogEntry::Kind::BulkIn:
            std::snprintf(head, sizeof head, "%s endpoint=%02X bytes=%u", kindName(e.kind), e.endpoint, e.bytes);
            break;
        case LogEntry::Kind::Ioctl:
            std::snprintf(head, sizeof head, "Ioctl code=%08X endpoint=%02X", e.code, e.endpoint);
            break;
        case LogEntry::Kind::Policy:
            std::snprintf(head, sizeof head, "Policy endpoint=%02X policy=%u", e.endpoint, e.code);
            break;
        default:
            std::snprintf(head, sizeof head, "%s endpoint=%02X", kindName(e.kind), e.endpoint);
            break;
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, " status=%08X at %.3f ms ", e.status, e.timeMs);
    return head + std::string(tail) + hexBytes(e.data);
}

}  // namespace sim

#include "sim/bus/RequestLog.h"

#include <cstdio>

#include "platform/Clock.h"
#include "sim/bus/KeptRecord.h"

namespace sim {

namespace {

size_t logKindIndex(LogEntry::Kind kind) { return static_cast<size_t>(kind); }

template <size_t N>
size_t logTotal(const std::array<size_t, N>& counts) {
    size_t n = 0;
    for (size_t c : counts) n += c;
    return n;
}

}  // namespace

RequestLog::RequestLog(size_t kept) : kept_(kept > 0 ? kept : 1) {}

void RequestLog::add(LogEntry entry) {
    entry.timeMs = platform::clock::nowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() == kept_) {
        const LogEntry& oldest = entries_.front();
        ++dropped_[logKindIndex(oldest.kind)];
        if (oldest.kind == LogEntry::Kind::Control) ++controlsDropped_[oldest.request];
        entries_.pop_front();
    }
    ++added_[logKindIndex(entry.kind)];
    if (entry.kind == LogEntry::Kind::Control) ++controlsAdded_[entry.request];
    entries_.push_back(std::move(entry));
}

void RequestLog::sayDropped(size_t dropped) const { sim::sayDropped(&said_, "the request log", dropped, "entries", kept_); }

std::vector<LogEntry> RequestLog::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    sayDropped(logTotal(dropped_));
    return std::vector<LogEntry>(entries_.begin(), entries_.end());
}

std::vector<LogEntry> RequestLog::entries(LogEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    sayDropped(dropped_[logKindIndex(kind)]);
    std::vector<LogEntry> out;
    for (const LogEntry& e : entries_) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

std::vector<LogEntry> RequestLog::controls(uint8_t request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    sayDropped(controlsDropped_[request]);
    std::vector<LogEntry> out;
    for (const LogEntry& e : entries_) {
        if (e.kind == LogEntry::Kind::Control && e.request == request) out.push_back(e);
    }
    return out;
}

bool RequestLog::control(uint8_t request, size_t nth, LogEntry* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (nth < controlsDropped_[request] || nth >= controlsAdded_[request]) return false;
    size_t left = nth - controlsDropped_[request];
    for (const LogEntry& e : entries_) {
        if (e.kind != LogEntry::Kind::Control || e.request != request) continue;
        if (left-- == 0) {
            *out = e;
            return true;
        }
    }
    return false;
}

size_t RequestLog::count(LogEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return added_[logKindIndex(kind)];
}

size_t RequestLog::controlCount(uint8_t request) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controlsAdded_[request];
}

size_t RequestLog::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logTotal(dropped_);
}

size_t RequestLog::dropped(LogEntry::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_[logKindIndex(kind)];
}

void RequestLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    added_.fill(0);
    dropped_.fill(0);
    controlsAdded_.fill(0);
    controlsDropped_.fill(0);
    said_ = false;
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

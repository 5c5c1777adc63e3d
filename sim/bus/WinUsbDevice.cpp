#include "sim/bus/WinUsbDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Clock.h"

namespace sim {

using steady = std::chrono::steady_clock;

namespace {

// Counts a read from the moment an abort ends it until it returns.
class WaitingRead {
public:
    explicit WaitingRead(std::atomic<int>& count) : count_(count) { ++count_; }
    ~WaitingRead() { --count_; }
    WaitingRead(const WaitingRead&) = delete;
    WaitingRead& operator=(const WaitingRead&) = delete;

private:
    std::atomic<int>& count_;
};

}  // namespace

void WinUsbDevice::Signal::notify() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
    }
    cv.notify_all();
}

WinUsbDevice::WinUsbDevice(std::string name, std::shared_ptr<UsbFunction> function, uint8_t bulkInPipe,
                           bool hasPipe02)
    : SimDevice(std::move(name)),
      function_(std::move(function)),
      bulkInPipe_(bulkInPipe),
      hasPipe02_(hasPipe02),
      signal_(std::make_shared<Signal>()) {
    listen(function_->inEndpoint(bulkInPipe_));
}

// The endpoint's listener holds only the shared signal, so it may outlive
// this device (and keeps working for a device re-created on the same camera).
WinUsbDevice::~WinUsbDevice() { worker().stop(); }

void WinUsbDevice::listen(InEndpoint* endpoint) {
    if (endpoint == nullptr || listened_.exchange(endpoint) == endpoint) return;
    endpoint->setListener([signal = signal_] { signal->notify(); });
}

void WinUsbDevice::failInitialize(DWORD error, int times) {
    std::lock_guard<std::mutex> lock(initMutex_);
    initError_ = error;
    initFailures_ = std::max(times, 0);
}

DWORD WinUsbDevice::initialize() {
    if (!present()) return ERROR_DEVICE_NOT_CONNECTED;
    std::lock_guard<std::mutex> lock(initMutex_);
    if (initFailures_ == 0) return ERROR_SUCCESS;
    --initFailures_;
    return initError_;
}

bool WinUsbDevice::hasPipe(uint8_t pipe) const {
    return pipe == 0x00 || pipe == 0x01 || pipe == bulkInPipe_ || (pipe == 0x02 && hasPipe02_) ||
           (pipe != 0 && pipe == statusPipe_);
}

steady::time_point WinUsbDevice::deadline(uint8_t pipe) {
    uint32_t ms;
    {
        std::lock_guard<std::mutex> lock(policyMutex_);
        ms = policies_[pipe].timeoutMs;
    }
    return ms == 0 ? steady::time_point::max() : platform::clock::deadlineAfterMs(ms);
}

uint64_t WinUsbDevice::generation() {
    std::lock_guard<std::mutex> lock(signal_->mutex);
    return signal_->generation;
}

DWORD WinUsbDevice::waitSignal(uint64_t seen, steady::time_point until) {
    Signal& s = *signal_;
    std::unique_lock<std::mutex> lock(s.mutex);
    auto woken = [&] { return s.generation != seen || !present(); };
    if (until == steady::time_point::max()) {
        s.cv.wait(lock, woken);
    } else if (!s.cv.wait_until(lock, until, woken)) {
        return ERROR_SEM_TIMEOUT;
    }
    return present() ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED;
}

DWORD WinUsbDevice::waitHeld(uint8_t pipe) {
    steady::time_point until = deadline(pipe);
    for (;;) {
        DWORD error = waitSignal(generation(), until);
        if (error != ERROR_SUCCESS) return error;
    }
}

void WinUsbDevice::onUnplug() { signal_->notify(); }

DWORD WinUsbDevice::controlTransfer(const WINUSB_SETUP_PACKET& setup, uint8_t* buffer, ULONG length,
                                    ULONG* transferred) {
    ULONG unused;
    ULONG& moved = transferred != nullptr ? *transferred : unused;
    moved = 0;
    SetupPacket packet;
    packet.requestType = setup.RequestType;
    packet.request = setup.Request;
    packet.value = setup.Value;
    packet.index = setup.Index;
    packet.length = setup.Length;
    // The function always sees a data stage of wLength bytes; the caller's
    // buffer bounds what is copied either way.
    ULONG room = std::min<ULONG>(buffer != nullptr ? length : 0, setup.Length);
    std::vector<uint8_t> data(setup.Length);
    if (!packet.isIn() && room > 0) std::memcpy(data.data(), buffer, room);

    DWORD error = ERROR_SUCCESS;
    uint32_t answered = 0;
    if (!present()) {
        error = ERROR_DEVICE_NOT_CONNECTED;
    } else if (std::optional<Fault> fault = faults().takeControl(setup.Request)) {
        error = fault->kind == Fault::Kind::Hold ? waitHeld(0x00) : ERROR_GEN_FAILURE;
    } else {
        ControlResult result;
        {
            std::lock_guard<std::mutex> lock(functionMutex_);
            result = function_->control(packet, data.data());
        }
        switch (result.kind) {
            case ControlResult::Kind::Ok: answered = std::min<uint32_t>(result.length, setup.Length); break;
            case ControlResult::Kind::Stall: error = ERROR_GEN_FAILURE; break;
            case ControlResult::Kind::Hold: error = waitHeld(0x00); break;
        }
    }

    LogEntry entry{LogEntry::Kind::Control};
    entry.requestType = setup.RequestType;
    entry.request = setup.Request;
    entry.value = setup.Value;
    entry.index = setup.Index;
    entry.length = setup.Length;
    entry.status = error;
    if (packet.isIn()) {
        moved = std::min<ULONG>(answered, room);
        if (moved > 0) std::memcpy(buffer, data.data(), moved);
        entry.data.assign(data.begin(), data.begin() + moved);
    } else {
        moved = error == ERROR_SUCCESS ? answered : 0;
        entry.data = std::move(data);
    }
    entry.bytes = moved;
    log().add(std::move(entry));
    return error;
}

DWORD WinUsbDevice::logBulk(LogEntry::Kind kind, uint8_t pipe, const uint8_t* data, uint32_t bytes, DWORD error) {
    LogEntry entry{kind};
    entry.endpoint = pipe;
    entry.bytes = bytes;
    entry.status = error;
    size_t kept = kind == LogEntry::Kind::BulkIn ? std::min<size_t>(bytes, LogEntry::kInDataKept) : bytes;
    if (data != nullptr && kept > 0) entry.data.assign(data, data + kept);
    log().add(std::move(entry));
    return error;
}

DWORD WinUsbDevice::readPipe(uint8_t pipe, uint8_t* buffer, ULONG length, ULONG* transferred) {
    ULONG unused;
    ULONG& moved = transferred != nullptr ? *transferred : unused;
    moved = 0;
    if (!present()) return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, ERROR_DEVICE_NOT_CONNECTED);
    const bool readable = pipe == bulkInPipe_ || (pipe != 0 && pipe == statusPipe_);
    InEndpoint* endpoint = readable ? function_->inEndpoint(pipe) : nullptr;
    if (endpoint == nullptr || (buffer == nullptr && length > 0)) {
        return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, ERROR_INVALID_PARAMETER);
    }
    listen(endpoint);
    if (std::optional<Fault> fault = faults().takeBulk(pipe)) {
        if (fault->kind == Fault::Kind::Hold) return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, waitHeld(pipe));
        if (fault->kind != Fault::Kind::Short) {
            return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, ERROR_GEN_FAILURE);
        }
        length = std::min<ULONG>(length, fault->bytes);
    }

    steady::time_point until = deadline(pipe);
    const uint64_t aborts = aborts_[pipe].load();
    const WaitingRead waiting(readsWaiting_[pipe]);
    InEndpoint::Chunk chunk;
    for (;;) {
        // Read the generation first so that an abort, an unplug or a push
        // between the looks below and the wait is not missed.
        const uint64_t seen = generation();
        if (!present()) return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, ERROR_DEVICE_NOT_CONNECTED);
        if (aborts_[pipe].load() != aborts) return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, ERROR_OPERATION_ABORTED);
        if (endpoint->take(buffer, length, &chunk)) break;
        DWORD error = waitSignal(seen, until);
        if (error != ERROR_SUCCESS) return logBulk(LogEntry::Kind::BulkIn, pipe, nullptr, 0, error);
    }
    moved = chunk.bytes;
    return logBulk(LogEntry::Kind::BulkIn, pipe, buffer, chunk.bytes,
                   chunk.status == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE);
}

DWORD WinUsbDevice::abortPipe(uint8_t pipe) {
    faults().awaitAbortTurn(pipe);
    if (!present()) return ERROR_DEVICE_NOT_CONNECTED;
    if (!hasPipe(pipe)) return ERROR_INVALID_PARAMETER;
    ++aborts_[pipe];
    signal_->notify();
    return ERROR_SUCCESS;
}

DWORD WinUsbDevice::writePipe(uint8_t pipe, const uint8_t* buffer, ULONG length, ULONG* transferred) {
    ULONG unused;
    ULONG& moved = transferred != nullptr ? *transferred : unused;
    moved = 0;
    if (!present()) return logBulk(LogEntry::Kind::BulkOut, pipe, nullptr, 0, ERROR_DEVICE_NOT_CONNECTED);
    if ((pipe != 0x01 && !(pipe == 0x02 && hasPipe02_)) || (buffer == nullptr && length > 0)) {
        return logBulk(LogEntry::Kind::BulkOut, pipe, nullptr, 0, ERROR_INVALID_PARAMETER);
    }
    if (std::optional<Fault> fault = faults().takeBulk(pipe)) {
        if (fault->kind == Fault::Kind::Hold) return logBulk(LogEntry::Kind::BulkOut, pipe, nullptr, 0, waitHeld(pipe));
        if (fault->kind != Fault::Kind::Short) {
            return logBulk(LogEntry::Kind::BulkOut, pipe, buffer, 0, ERROR_GEN_FAILURE);
        }
        length = std::min<ULONG>(length, fault->bytes);
    }
    bool taken;
    {
        std::lock_guard<std::mutex> lock(functionMutex_);
        taken = function_->bulkOut(pipe, buffer, length);
    }
    if (!taken) return logBulk(LogEntry::Kind::BulkOut, pipe, buffer, 0, ERROR_GEN_FAILURE);
    moved = length;
    return logBulk(LogEntry::Kind::BulkOut, pipe, buffer, length, ERROR_SUCCESS);
}

DWORD WinUsbDevice::setPipePolicy(uint8_t pipe, ULONG policy, ULONG length, const void* value) {
    LogEntry entry{LogEntry::Kind::Policy};
    entry.code = policy;
    entry.endpoint = pipe;
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    if (!present()) {
        entry.status = ERROR_DEVICE_NOT_CONNECTED;
    } else if (!hasPipe(pipe) || value == nullptr) {
        entry.status = ERROR_INVALID_PARAMETER;
    } else if (policy == AUTO_CLEAR_STALL && length == 1) {
        std::lock_guard<std::mutex> lock(policyMutex_);
        policies_[pipe].autoClearStall = bytes[0];
        entry.data.assign(bytes, bytes + 1);
    } else if (policy == PIPE_TRANSFER_TIMEOUT && length == sizeof(uint32_t)) {
        uint32_t ms;
        std::memcpy(&ms, value, sizeof ms);
        std::lock_guard<std::mutex> lock(policyMutex_);
        policies_[pipe].timeoutMs = ms;
        entry.data.assign(bytes, bytes + sizeof ms);
    } else {
        entry.status = ERROR_INVALID_PARAMETER;
    }
    DWORD error = entry.status;
    log().add(std::move(entry));
    return error;
}

DWORD WinUsbDevice::getPipePolicy(uint8_t pipe, ULONG policy, ULONG* length, void* value) {
    if (!present()) return ERROR_DEVICE_NOT_CONNECTED;
    if (!hasPipe(pipe) || length == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(policyMutex_);
    const PipePolicy& p = policies_[pipe];
    if (policy == AUTO_CLEAR_STALL && *length >= 1) {
        std::memcpy(value, &p.autoClearStall, 1);
        *length = 1;
        return ERROR_SUCCESS;
    }
    if (policy == PIPE_TRANSFER_TIMEOUT && *length >= sizeof(uint32_t)) {
        std::memcpy(value, &p.timeoutMs, sizeof(uint32_t));
        *length = sizeof(uint32_t);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace sim

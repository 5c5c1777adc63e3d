#include "sim/bus/CyUsbDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/bus/SimBus.h"

namespace sim {
namespace {

using platform::DispatchResult;
using platform::Irp;

constexpr uint32_t kHeaderSize = sizeof(cywire::RequestHeader);
constexpr uint32_t kDriverVersion = 0x01050002;
constexpr uint32_t kUsbStackVersion = 0x00030000;
constexpr size_t kNameSize = 256;
constexpr uint8_t kGetDescriptor = 6;

bool isIn(uint8_t endpoint) { return (endpoint & 0x80) != 0; }

// Bus addresses 1..127, one per driver made.
uint8_t nextUsbAddress() {
    static std::atomic<uint32_t> made{0};
    return static_cast<uint8_t>(made++ % 127 + 1);
}

std::vector<uint8_t> word32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> name256(const std::string& text) {
    std::vector<uint8_t> b(kNameSize, 0);
    std::memcpy(b.data(), text.data(), std::min(text.size(), kNameSize - 1));
    return b;
}

// The address byte of the pipe requests; false when there is none.
bool addressOf(const Irp& irp, uint8_t* address) {
    if (irp.inBuffer == nullptr || irp.inLength < 1) return false;
    *address = *static_cast<const uint8_t*>(irp.inBuffer);
    return true;
}

}  // namespace

CyUsbDriver::CyUsbDriver(std::string name, std::shared_ptr<UsbFunction> function)
    : SimDevice(std::move(name)),
      function_(std::move(function)),
      usbAddress_(nextUsbAddress()),
      doorbell_(std::make_shared<Doorbell>()) {
    doorbell_->driver = this;
}

// Timers and service tasks reach this object's members.
CyUsbDriver::~CyUsbDriver() {
    {
        std::lock_guard<std::mutex> lock(doorbell_->mutex);
        doorbell_->driver = nullptr;
    }
    worker().stop();
}

std::shared_ptr<CyUsbDriver> CyUsbDriver::plug(std::string name, std::shared_ptr<UsbFunction> function) {
    if (!function) return nullptr;
    auto driver = std::make_shared<CyUsbDriver>(std::move(name), std::move(function));
    return SimBus::instance().plug(cywire::kInterfaceClass, driver).empty() ? nullptr : driver;
}

uint32_t CyUsbDriver::transferSize(uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = transferSizes_.find(endpoint);
    return it != transferSizes_.end() ? it->second : 0;
}

size_t CyUsbDriver::pendingTransfers(uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = queues_.find(endpoint);
    return it != queues_.end() ? it->second.size() : 0;
}

bool CyUsbDriver::halted(uint8_t endpoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return halted_.count(endpoint) != 0;
}

void CyUsbDriver::ignoreAborts(int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    ignoredAborts_ = std::max(times, 0);
}

DispatchResult CyUsbDriver::dispatch(const std::shared_ptr<Irp>& irp) {
    switch (irp->code) {
        case cywire::kControlTransfer: return controlTransfer(irp);
        case cywire::kBufferedTransfer:
        case cywire::kDirectTransfer: return dataTransfer(irp);
        case cywire::kAbortPipe: return pipeRequest(irp, LogEntry::Kind::AbortPipe);
        case cywire::kResetPipe: return pipeRequest(irp, LogEntry::Kind::ResetPipe);
        case cywire::kPortReset: return pipeRequest(irp, LogEntry::Kind::PortReset);
        case cywire::kTransferSize: return transferSizeRequest(irp);
        case cywire::kDriverVersion:
        case cywire::kUsbStackVersion:
        case cywire::kAltSetting:
        case cywire::kDeviceAddress:
        case cywire::kDeviceName:
        case cywire::kFriendlyName:
        case cywire::kDeviceSpeed: return query(irp);
        default: return SimDevice::dispatch(irp);
    }
}

namespace {

// A buffered request (header + data in one buffer) is answered in the output
// buffer, which starts as a copy of the input when the two differ. False when
// the buffers cannot hold the header and `dataLength(header)` bytes of data.
template <class DataLength>
bool bufferedLayout(const Irp& irp, DataLength dataLength, cywire::RequestHeader** header, uint8_t** data,
                    uint32_t* length) {
    if (irp.inBuffer == nullptr || irp.outBuffer == nullptr || irp.inLength < kHeaderSize ||
        irp.outLength < kHeaderSize) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(irp.outBuffer);
    if (irp.inBuffer != irp.outBuffer) std::memmove(out, irp.inBuffer, std::min(irp.inLength, irp.outLength));
    *header = reinterpret_cast<cywire::RequestHeader*>(out);
    *length = dataLength(**header);
    // OUT data must have come in with the input.
    bool isOut = (((*header)->bmRequestType | (*header)->endpointAddress) & 0x80) == 0;
    uint32_t room = std::min(irp.outLength, isOut ? irp.inLength : irp.outLength) - kHeaderSize;
    *data = out + kHeaderSize;
    return *length <= room;
}

}  // namespace

DispatchResult CyUsbDriver::controlTransfer(const std::shared_ptr<Irp>& irp) {
    logIoctl(*irp, 0);
    Transfer t{irp, nullptr, nullptr, 0, kHeaderSize, 0, {}, std::nullopt};
    if (!bufferedLayout(*irp, [](const cywire::RequestHeader& h) { return uint32_t{h.wLength}; }, &t.header, &t.data,
                        &t.length)) {
        return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
    }
    t.setup.requestType = t.header->bmRequestType;
    t.setup.request = t.header->bRequest;
    t.setup.value = t.header->wValue;
    t.setup.index = t.header->wIndex;
    t.setup.length = t.header->wLength;
    if (!present()) return endNow(t, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);

    ControlResult result;
    std::optional<Fault> fault = faults().takeControl(t.setup.request);
    if (fault && fault->kind == Fault::Kind::Fail) {
        return endNow(t, STATUS_UNSUCCESSFUL, fault->status != 0 ? fault->status : kUsbdNoResponse);
    }
    if (fault && fault->kind == Fault::Kind::Hold) {
        result = ControlResult::hold();
    } else if (fault && fault->kind == Fault::Kind::Stall) {
        result = ControlResult::stall();
    } else {
        std::lock_guard<std::mutex> lock(functionMutex_);
        result = function_->control(t.setup, t.data);
    }
    switch (result.kind) {
        case ControlResult::Kind::Ok:
            // A control OUT either moves its whole data stage or fails.
            return endNow(t, STATUS_SUCCESS, 0, t.setup.isIn() ? std::min(result.length, t.length) : t.length);
        case ControlResult::Kind::Stall: return endNow(t, STATUS_UNSUCCESSFUL, kUsbdStall);
        case ControlResult::Kind::Hold: break;
    }
    uint32_t seconds = t.header->timeoutSeconds;
    std::weak_ptr<Irp> held = irp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!present()) return endNow(t, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);
        queues_[0].push_back(std::move(t));
    }
    if (seconds > 0) worker().postAfterMs(seconds * 1000.0, [this, held] { controlTimedOut(held); });
    return DispatchResult::pending();
}

void CyUsbDriver::controlTimedOut(const std::weak_ptr<Irp>& held) {
    std::shared_ptr<Irp> irp = held.lock();
    if (!irp) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[0];
    auto it = std::find_if(queue.begin(), queue.end(), [&](const Transfer& t) { return t.irp == irp; });
    if (it == queue.end()) return;
    Transfer t = std::move(*it);
    queue.erase(it);
    finish(t, STATUS_IO_TIMEOUT, kUsbdTimeout, 0);
}

DispatchResult CyUsbDriver::dataTransfer(const std::shared_ptr<Irp>& irp) {
    const auto* in = static_cast<const uint8_t*>(irp->inBuffer);
    bool hasHeader = in != nullptr && irp->inLength >= kHeaderSize;
    uint8_t endpoint = hasHeader ? in[offsetof(cywire::RequestHeader, endpointAddress)] : 0;
    logIoctl(*irp, endpoint);
    Transfer t{irp, nullptr, nullptr, 0, 0, endpoint, {}, std::nullopt};
    if (irp->code == cywire::kDirectTransfer) {
        // The header is the input; the data is the caller's output buffer.
        if (!hasHeader) return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
        t.header = static_cast<cywire::RequestHeader*>(irp->inBuffer);
        t.data = static_cast<uint8_t*>(irp->outBuffer);
        t.length = irp->outLength;
    } else {
        t.headerBytes = kHeaderSize;
        if (!bufferedLayout(*irp, [](const cywire::RequestHeader& h) { return h.dataLength; }, &t.header, &t.data,
                            &t.length)) {
            return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
        }
    }
    InEndpoint* source = isIn(endpoint) ? function_->inEndpoint(endpoint) : nullptr;
    if ((endpoint & 0x7F) == 0 || (isIn(endpoint) && source == nullptr)) {
        return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
    }
    if (!present()) return endNow(t, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);
    t.fault = faults().takeBulk(endpoint);
    if (!isIn(endpoint)) return outTransfer(std::move(t));

    listen(endpoint, source);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!present()) return endNow(t, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);
        if (halted_.count(endpoint) != 0) return endNow(t, STATUS_UNSUCCESSFUL, kUsbdStall);
        queues_[endpoint].push_back(std::move(t));
    }
    worker().post([this, endpoint] { serviceIn(endpoint); });
    return DispatchResult::pending();
}

DispatchResult CyUsbDriver::outTransfer(Transfer t) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!present()) return endNow(t, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);
        if (halted_.count(t.endpoint) != 0) return endNow(t, STATUS_UNSUCCESSFUL, kUsbdStall);
        // A held OUT transfer blocks its pipe: later ones wait behind it.
        Queue& queue = queues_[t.endpoint];
        if (!queue.empty() || (t.fault && t.fault->kind == Fault::Kind::Hold)) {
            queue.push_back(std::move(t));
            return DispatchResult::pending();
        }
    }
    uint32_t usbd = 0;
    uint32_t n = t.length;
    if (t.fault && t.fault->kind == Fault::Kind::Fail) {
        usbd = t.fault->status != 0 ? t.fault->status : kUsbdNoResponse;
    } else {
        if (t.fault && t.fault->kind == Fault::Kind::Short) n = std::min(n, t.fault->bytes);
        std::lock_guard<std::mutex> lock(functionMutex_);
        if (!function_->bulkOut(t.endpoint, t.data, n)) usbd = kUsbdStall;
    }
    if (usbd == 0) return endNow(t, STATUS_SUCCESS, 0, n);
    if (usbd == kUsbdStall) {
        std::lock_guard<std::mutex> lock(mutex_);
        halted_.insert(t.endpoint);
    }
    return endNow(t, STATUS_UNSUCCESSFUL, usbd);
}

void CyUsbDriver::listen(uint8_t address, InEndpoint* endpoint) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!listened_.insert(endpoint).second) return;
    }
    endpoint->setListener([doorbell = doorbell_, address] {
        std::lock_guard<std::mutex> lock(doorbell->mutex);
        CyUsbDriver* driver = doorbell->driver;
        if (driver != nullptr) driver->worker().post([driver, address] { driver->serviceIn(address); });
    });
}

void CyUsbDriver::serviceIn(uint8_t address) {
    InEndpoint* source = function_->inEndpoint(address);
    if (source == nullptr) return;
    // Held across take(): an abort must not complete a transfer whose buffer
    // is being filled.
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& queue = queues_[address];
    while (!queue.empty() && halted_.count(address) == 0) {
        Transfer& t = queue.front();
        uint32_t length = t.length;
        if (t.fault && t.fault->kind == Fault::Kind::Hold) return;
        if (t.fault && t.fault->kind == Fault::Kind::Fail) {
            uint32_t usbd = t.fault->status != 0 ? t.fault->status : kUsbdNoResponse;
            if (usbd == kUsbdStall) halted_.insert(address);
            finish(t, STATUS_UNSUCCESSFUL, usbd, 0);
            queue.pop_front();
            continue;
        }
        if (t.fault && t.fault->kind == Fault::Kind::Short) length = std::min(length, t.fault->bytes);
        InEndpoint::Chunk chunk;
        if (!source->take(t.data, length, &chunk)) return;
        if (chunk.status == kUsbdStall) halted_.insert(address);
        finish(t, chunk.status == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL, chunk.status, chunk.bytes);
        queue.pop_front();
    }
}

// Abort pipe, reset pipe and port reset: the request ends once the work is
// done, the abort's and the reset's cancellations first.
DispatchResult CyUsbDriver::pipeRequest(const std::shared_ptr<Irp>& irp, LogEntry::Kind kind) {
    uint8_t endpoint = 0;
    bool addressed = kind == LogEntry::Kind::PortReset || addressOf(*irp, &endpoint);
    logIoctl(*irp, endpoint);
    if (!addressed) return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
    uint32_t status = STATUS_DEVICE_NOT_CONNECTED;
    if (present()) {
        status = STATUS_SUCCESS;
        switch (kind) {
            case LogEntry::Kind::AbortPipe: abort(endpoint); break;
            case LogEntry::Kind::ResetPipe: clearHalt(endpoint); break;
            default: resetPort(); break;
        }
    }
    logEvent(kind, endpoint, status);
    return completeWith(irp, status, 0);
}

void CyUsbDriver::abort(uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ignoredAborts_ > 0) {
        --ignoredAborts_;
        return;
    }
    flush(queues_[endpoint], STATUS_CANCELLED, kUsbdCancelled);
}

void CyUsbDriver::clearHalt(uint8_t endpoint) {
    bool cleared;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cleared = halted_.erase(endpoint) != 0;
    }
    // Transfers that waited behind the halt go on.
    if (cleared && isIn(endpoint)) worker().post([this, endpoint] { serviceIn(endpoint); });
}

void CyUsbDriver::resetPort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& entry : queues_) flush(entry.second, STATUS_CANCELLED, kUsbdCancelled);
        halted_.clear();
    }
    ++portResets_;
    std::lock_guard<std::mutex> lock(functionMutex_);
    function_->portReset();
}

DispatchResult CyUsbDriver::transferSizeRequest(const std::shared_ptr<Irp>& irp) {
    cywire::TransferSizeRecord record{};
    bool valid = irp->inBuffer != nullptr && irp->outBuffer != nullptr && irp->inLength >= sizeof record &&
                 irp->outLength >= sizeof record;
    if (valid) std::memcpy(&record, irp->inBuffer, sizeof record);
    logIoctl(*irp, record.endpointAddress);
    if (!valid) return DispatchResult::rejected(ERROR_INVALID_PARAMETER);
    if (!present()) return completeWith(irp, STATUS_DEVICE_NOT_CONNECTED, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transferSizes_[record.endpointAddress] = record.size;
    }
    std::memmove(irp->outBuffer, &record, sizeof record);
    return completeWith(irp, STATUS_SUCCESS, sizeof record);
}

DispatchResult CyUsbDriver::query(const std::shared_ptr<Irp>& irp) {
    logIoctl(*irp, 0);
    faults().awaitQueryTurn();
    if (!present()) return completeWith(irp, STATUS_DEVICE_NOT_CONNECTED, 0);
    std::vector<uint8_t> answer;
    switch (irp->code) {
        case cywire::kDriverVersion: answer = word32(kDriverVersion); break;
        case cywire::kUsbStackVersion: answer = word32(kUsbStackVersion); break;
        case cywire::kAltSetting: answer = {0}; break;
        case cywire::kDeviceAddress: answer = {usbAddress_}; break;
        case cywire::kDeviceName: answer = name256(path()); break;
        case cywire::kFriendlyName: answer = name256("Simulated USB device " + name()); break;
        default: answer = word32(superSpeedFunction() ? cywire::kSuperSpeed : cywire::kHighSpeed); break;
    }
    if (irp->outBuffer == nullptr || irp->outLength < answer.size()) {
        return completeWith(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    std::memcpy(irp->outBuffer, answer.data(), answer.size());
    return completeWith(irp, STATUS_SUCCESS, static_cast<uint32_t>(answer.size()));
}

// The device's speed follows its device descriptor, as enumeration found it.
bool CyUsbDriver::superSpeedFunction() {
    SetupPacket setup;
    setup.requestType = 0x80;
    setup.request = kGetDescriptor;
    setup.value = 0x0100;
    setup.length = 18;
    uint8_t descriptor[18] = {};
    ControlResult result;
    {
        std::lock_guard<std::mutex> lock(functionMutex_);
        result = function_->control(setup, descriptor);
    }
    return result.kind == ControlResult::Kind::Ok && result.length >= 4 &&
           (descriptor[2] | descriptor[3] << 8) >= 0x0300;
}

void CyUsbDriver::cancelFile(const platform::FileObject* file) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : queues_) {
        Queue& queue = entry.second;
        Queue kept;
        for (Transfer& t : queue) {
            if (t.irp->file == file) {
                finish(t, STATUS_CANCELLED, kUsbdCancelled, 0);
            } else {
                kept.push_back(std::move(t));
            }
        }
        queue.swap(kept);
    }
}

void CyUsbDriver::onUnplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : queues_) flush(entry.second, STATUS_DEVICE_NOT_CONNECTED, kUsbdDeviceGone);
}

void CyUsbDriver::flush(Queue& queue, uint32_t ntStatus, uint32_t usbdStatus) {
    Queue done;
    done.swap(queue);
    for (Transfer& t : done) finish(t, ntStatus, usbdStatus, 0);
}

DispatchResult CyUsbDriver::endNow(Transfer& t, uint32_t ntStatus, uint32_t usbdStatus, uint32_t bytes) {
    finish(t, ntStatus, usbdStatus, bytes);
    return DispatchResult::completed();
}

// Logs first: once the request is complete its buffers are the caller's again.
void CyUsbDriver::finish(Transfer& t, uint32_t ntStatus, uint32_t usbdStatus, uint32_t bytes) {
    logEnd(t, ntStatus, bytes);
    t.header->ntStatus = ntStatus;
    t.header->usbdStatus = usbdStatus;
    t.irp->complete(ntStatus, t.headerBytes + bytes);
}

void CyUsbDriver::logEnd(const Transfer& t, uint32_t ntStatus, uint32_t bytes) {
    LogEntry entry{LogEntry::Kind::Control};
    entry.endpoint = t.endpoint;
    entry.bytes = bytes;
    entry.status = ntStatus;
    size_t kept = bytes;
    if (t.endpoint == 0) {
        entry.requestType = t.setup.requestType;
        entry.request = t.setup.request;
        entry.value = t.setup.value;
        entry.index = t.setup.index;
        entry.length = t.setup.length;
        if (!t.setup.isIn()) kept = t.setup.length;  // the data stage sent, whatever became of it
    } else if (isIn(t.endpoint)) {
        entry.kind = LogEntry::Kind::BulkIn;
        kept = std::min<size_t>(bytes, LogEntry::kInDataKept);
    } else {
        entry.kind = LogEntry::Kind::BulkOut;
    }
    if (t.data != nullptr && kept > 0) entry.data.assign(t.data, t.data + kept);
    log().add(std::move(entry));
}

void CyUsbDriver::logIoctl(const Irp& irp, uint8_t endpoint) {
    LogEntry entry{LogEntry::Kind::Ioctl};
    entry.code = irp.code;
    entry.endpoint = endpoint;
    entry.bytes = irp.inLength;
    size_t kept = std::min<size_t>(irp.inLength, LogEntry::kInDataKept);
    const auto* in = static_cast<const uint8_t*>(irp.inBuffer);
    if (in != nullptr && kept > 0) entry.data.assign(in, in + kept);
    log().add(std::move(entry));
}

void CyUsbDriver::logEvent(LogEntry::Kind kind, uint8_t endpoint, uint32_t status) {
    LogEntry entry{kind};
    entry.endpoint = endpoint;
    entry.status = status;
    log().add(std::move(entry));
}

DispatchResult CyUsbDriver::completeWith(const std::shared_ptr<Irp>& irp, uint32_t ntStatus, uint32_t bytes) {
    irp->complete(ntStatus, bytes);
    return DispatchResult::completed();
}

}  // namespace sim

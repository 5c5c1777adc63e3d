#include "sim/ccd/OldCcdCamera.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/ccd/BigEndian.h"
#include "sim/ccd/OldCcdWire.h"

namespace sim {
namespace {

constexpr uint32_t kOldCcdStatusBytes = 64;
constexpr uint32_t kWheelSlots = 9;

}  // namespace

OldCcdCamera::OldCcdCamera(OldCcdCameraConfig config)
    : UsbCamera(config.vendorId, config.productId),
      config_(config),
      coolerWheel_(kWheelSlots) {
    setDescriptors(UsbDescriptors::usb2()
                       .bulkIn(config_.bulkIn)
                       .bulkOut(oldccdwire::kCommandPipe)
                       .interruptIn(oldccdwire::kStatusPipe));
    addInEndpoint(oldccdwire::kStatusPipe).setSource([this](InEndpoint& endpoint) { pushStatus(endpoint); });
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return request(setup, data); };
    for (uint8_t code : {oldccdwire::kStart, oldccdwire::kRegisterBlock, oldccdwire::kFilterOrder}) {
        setVendorHandler(code, handle);
    }
    clock_ = std::thread([this] { run(); });
}

OldCcdCamera::~OldCcdCamera() { stopThreads(); }

void OldCcdCamera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

void OldCcdCamera::decode(const uint8_t* p) {
    OldCcdBlock b;
    std::copy(p, p + oldccdwire::kBlockBytes, b.raw.begin());
    b.gain = p[0];
    b.offset = p[1];
    b.exptimeMs = uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4];
    b.hbin = p[5];
    b.vbin = p[6];
    b.lineSize = be16(p + 7);
    b.verticalSize = be16(p + 9);
    b.skipTop = be16(p + 11);
    b.skipBottom = be16(p + 13);
    b.word18 = be16(p + 15);
    b.word20 = be16(p + 19);
    b.frameModeFlag = p[32];
    b.speed = p[33];
    b.focusFlag = p[36];
    b.const30 = p[46];
    b.skipPixels = be16(p + 47);
    b.shutterMode = p[51];
    b.const36 = p[58];
    if (config_.newPacking) {
        const uint16_t word = be16(p + 17);
        b.pad = word > 16 ? (word - 16u) * 2u : 0;
    } else {
        b.pad = uint32_t(be16(p + 59)) << 16 | be16(p + 17);
    }
    block_ = b;
}

ControlResult OldCcdCamera::request(const SetupPacket& setup, uint8_t* data) {
    std::unique_lock<std::mutex> lock(mutex_);
    const double now = platform::clock::nowMs();
    switch (setup.request) {
        case oldccdwire::kRegisterBlock:
            if (setup.length >= oldccdwire::kBlockBytes) {
                decode(data);
                ++blocks_;
            }
            break;
        case oldccdwire::kStart: {
            ++generation_;
            if (InEndpoint* in = inEndpoint(config_.bulkIn)) in->clear();
            waitingTrigger_ = triggerMode_;
            exposing_ = !triggerMode_;
            endMs_ = now + std::max<uint32_t>(block_.exptimeMs, 1);
            break;
        }
        case oldccdwire::kFilterOrder: {
            const bool prefixed = setup.length >= 2 && data[0] == oldccdwire::kFilterPrefix;
            const uint8_t n = prefixed ? data[1] : setup.length >= 1 ? data[0] : 0xFF;
            if (n < kWheelSlots) coolerWheel_.turnTo(n);
            break;
        }
        default:
            break;
    }
    lock.unlock();
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

bool OldCcdCamera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    UsbCamera::bulkOut(endpoint, data, length);
    if (endpoint != oldccdwire::kCommandPipe || length < 2) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    const double now = platform::clock::nowMs();
    switch (data[0]) {
        case oldccdwire::kStop:
            if (exposing_) endMs_ = std::min(endMs_, now);
            break;
        case oldccdwire::kAbort:
            // The frame goes; a pending read is left waiting, as on the
            // wire, for the host to give it up.
            exposing_ = waitingTrigger_ = false;
            ++generation_;
            if (InEndpoint* in = inEndpoint(config_.bulkIn)) in->clear();
            break;
        case oldccdwire::kDrive:
            if (length >= 3) {
                drive_ = data[1];
                coolerWheel_.drive(data[1]);
            }
            break;
        case oldccdwire::kTrigger:
            triggerMode_ = data[1] != 0;
            break;
        default:
            break;
    }
    lock.unlock();
    wake_.notify_all();
    return true;
}

void OldCcdCamera::trigger() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!waitingTrigger_) return;
        waitingTrigger_ = false;
        exposing_ = true;
        endMs_ = platform::clock::nowMs() + std::max<uint32_t>(block_.exptimeMs, 1);
    }
    wake_.notify_all();
}

void OldCcdCamera::holdFrames(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = hold;
    }
    wake_.notify_all();
}

void OldCcdCamera::pushStatus(InEndpoint& endpoint) {
    std::vector<uint8_t> status(kOldCcdStatusBytes, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        coolerWheel_.putStatus(status);
        status[3] = drive_;  // the last drive as sent, not inverted
    }
    endpoint.pushTransfer(std::move(status));
}

void OldCcdCamera::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!exposing_ || hold_) {
            wake_.wait(lock);
            continue;
        }
        const double waitMs = endMs_ - platform::clock::nowMs();
        if (waitMs > 0) {
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(waitMs * 1e6) + 1));
            continue;
        }
        exposing_ = false;
        const OldCcdBlock b = block_;
        const uint32_t generation = generation_;
        lock.unlock();
        const uint64_t samples = uint64_t(b.lineSize) * b.verticalSize + b.skipPixels;
        auto frame = buffers_->take(samples * 2 + b.pad);
        uint8_t* p = frame->data();
        for (uint64_t k = 0; k < samples; ++k) {
            const uint16_t v = sample(fullReadoutIndex(b, k));
            p[2 * k] = static_cast<uint8_t>(config_.hostOrder ? v : v >> 8);
            p[2 * k + 1] = static_cast<uint8_t>(config_.hostOrder ? v >> 8 : v);
        }
        lock.lock();
        if (generation != generation_) continue;
        ++made_;
        InEndpoint* in = inEndpoint(config_.bulkIn);
        if (in == nullptr || frame->empty()) continue;
        // Pushed under the lock a new exposure or an abort clears the pipe
        // under: a frame it replaced never lands after the clear.
        const size_t length = frame->size();
        in->pushUnit(std::move(frame), 0, length);
    }
}

OldCcdBlock OldCcdCamera::block() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return block_;
}

uint32_t OldCcdCamera::blocksReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
}

uint32_t OldCcdCamera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

uint64_t OldCcdCamera::frameBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (uint64_t(block_.lineSize) * block_.verticalSize + block_.skipPixels) * 2 + block_.pad;
}

bool OldCcdCamera::triggerMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return triggerMode_;
}

bool OldCcdCamera::exposing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exposing_ || waitingTrigger_;
}

uint8_t OldCcdCamera::lastDrive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return drive_;
}

}  // namespace sim

#include "sim/ccd/CcdCamera.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/bus/PixelCode.h"
#include "sim/camera/FrameTimes.h"
#include "sim/camera/Thermistor.h"
#include "sim/ccd/BigEndian.h"
#include "sim/ccd/CcdWire.h"

namespace sim {
namespace {

constexpr uint16_t kVendorId = 0x1618;
constexpr uint8_t kStatusEndpoint = 0x81, kSerialInEndpoint = 0x86;
constexpr uint8_t kCommandEndpoint = 0x01, kSerialOutEndpoint = 0x08;
constexpr uint32_t kStatusBytes = 64;
constexpr size_t kSerialBlock = 512, kSerialData = 510;
constexpr uint16_t kMemoryOffsets[] = {64, 128, 192};
constexpr size_t kMemoryChunk = 64;
constexpr size_t kPatchesAhead = 4;
constexpr size_t kLargestFrame = size_t(160) << 20;

CcdBlock decode(const uint8_t* p) {
    CcdBlock b;
    b.gain = p[0];
    b.offset = p[1];
    b.exposureMs = uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4];
    b.hbin = p[5];
    b.vbin = p[6];
    b.lineSize = be16(p + 7);
    b.lines = be16(p + 9);
    b.skipTop = be16(p + 11);
    b.skipBottom = be16(p + 13);
    b.fill = uint32_t(p[59]) << 24 | uint32_t(p[60]) << 16 | be16(p + 17);
    b.frameMode = p[32];
    b.speed = p[33];
    b.focus = p[36];
    b.const30 = p[46];
    b.skipPixels = be16(p + 47);
    b.shutter = p[51];
    b.const36 = p[58];
    return b;
}

}  // namespace

CcdCamera::CcdCamera(CcdCameraConfig config)
    : UsbCamera(kVendorId, config.productId),
      config_(config),
      coolerWheel_(config.wheelSlots) {
    setDescriptors(UsbDescriptors::usb2()
                       .bulkIn(kStreamEndpoint)
                       .bulkIn(kSerialInEndpoint)
                       .bulkOut(kCommandEndpoint)
                       .bulkOut(kSerialOutEndpoint)
                       .interruptIn(kStatusEndpoint));
    addInEndpoint(kStatusEndpoint).setSource([this](InEndpoint& e) { pushStatus(e); });
    addInEndpoint(kSerialInEndpoint).setSource([this](InEndpoint& e) { pushSerial(e); });
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return onRequest(setup, data); };
    for (uint8_t request : {ccdwire::kRegisterBlock, ccdwire::kStart, ccdwire::kWheelAscii, ccdwire::kWheelNumeric}) {
        setVendorHandler(request, handle);
    }
    setMemory({});
    clock_ = std::thread([this] { run(); });
}

CcdCamera::~CcdCamera() { stopThreads(); }

void CcdCamera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

uint16_t CcdCamera::sample(uint32_t position, uint32_t line, uint32_t frame) { return pixel16(position, line, frame); }

void CcdCamera::setMemory(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> memory(kMemoryBytes, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kMemoryBytes), memory.begin());
    for (size_t i = 0; i < sizeof kMemoryOffsets / sizeof kMemoryOffsets[0]; ++i) {
        setVendorAnswer(ccdwire::kReadMemory, 0, kMemoryOffsets[i],
                        std::vector<uint8_t>(memory.begin() + i * kMemoryChunk, memory.begin() + (i + 1) * kMemoryChunk));
    }
}

ControlResult CcdCamera::onRequest(const SetupPacket& setup, uint8_t* data) {
    std::unique_lock<std::mutex> lock(mutex_);
    const double now = platform::clock::nowMs();
    switch (setup.request) {
        case ccdwire::kRegisterBlock:
            if (setup.length >= kStatusBytes) {
                block_ = decode(data);
                ++blocks_;
            }
            break;
        case ccdwire::kStart:
            if (state_ == State::Reading) pushEnding();
            frame_.reset();
            exposed_ = block_;
            ++generation_;
            lastShutter_ = block_.shutter;
            stopNow_ = false;
            exposureStart_ = now;
            state_ = triggerOn_ ? State::AwaitTrigger : State::Exposing;
            break;
        case ccdwire::kWheelAscii:
            if (!config_.numericWheel && setup.length >= 1 && data[0] >= '0' && data[0] <= '8') {
                coolerWheel_.turnTo(data[0] - '0');
            }
            break;
        case ccdwire::kWheelNumeric:
            if (config_.numericWheel && setup.length >= 1 && data[0] <= 8) coolerWheel_.turnTo(data[0]);
            break;
        default:
            break;
    }
    lock.unlock();
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

bool CcdCamera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    UsbCamera::bulkOut(endpoint, data, length);
    if (length == 0) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (endpoint == kSerialOutEndpoint) {
        serialOut_.insert(serialOut_.end(), data, data + length);
        const size_t t = sizeof ccdwire::kSerialTrailer;
        if (serialOut_.size() >= t &&
            std::equal(serialOut_.end() - t, serialOut_.end(), std::begin(ccdwire::kSerialTrailer))) {
            serialIn_.insert(serialIn_.end(), serialOut_.begin(), serialOut_.end() - t);
            serialOut_.clear();
        }
        return true;
    }
    if (endpoint == kCommandEndpoint) command(data, length);
    lock.unlock();
    wake_.notify_all();
    return true;
}

// Called with mutex_ held.
void CcdCamera::command(const uint8_t* data, uint32_t length) {
    switch (data[0]) {
        case ccdwire::kStop:
            if (state_ == State::Exposing || state_ == State::AwaitTrigger) stopNow_ = true;
            break;
        case ccdwire::kAbort:
            if (state_ == State::Reading) pushEnding();
            frame_.reset();
            state_ = State::Idle;
            ++generation_;
            break;
        case ccdwire::kManualDrive:
            if (length >= 3) coolerWheel_.drive(data[1]);
            break;
        case ccdwire::kTarget:
            if (length >= 3) coolerWheel_.regulate(thermistor::degreesFromCounts(static_cast<int16_t>(data[1] | data[2] << 8)));
            break;
        case ccdwire::kTrigger:
            if (length >= 2) triggerOn_ = data[1] != 0;
            break;
        case ccdwire::kSerialParam:
            if (length >= 2) serialParams_.add(data[1]);
            break;
        default:
            break;
    }
}

void CcdCamera::trigger() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::AwaitTrigger) return;
        state_ = State::Exposing;
        exposureStart_ = platform::clock::nowMs();
    }
    wake_.notify_all();
}

void CcdCamera::pushStatus(InEndpoint& endpoint) {
    std::vector<uint8_t> status(kStatusBytes, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        coolerWheel_.putStatus(status);
        status[11] = lastShutter_;
    }
    endpoint.pushTransfer(std::move(status));
}

void CcdCamera::pushSerial(InEndpoint& endpoint) {
    std::vector<uint8_t> block(kSerialBlock, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t n = std::min(serialIn_.size(), kSerialData);
        block[0] = static_cast<uint8_t>(n >> 8);
        block[1] = static_cast<uint8_t>(n);
        std::copy_n(serialIn_.begin(), n, block.begin() + 2);
        serialIn_.erase(serialIn_.begin(), serialIn_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    endpoint.pushTransfer(std::move(block));
}

std::shared_ptr<std::vector<uint8_t>> CcdCamera::build(const CcdBlock& b, uint32_t n) const {
    const size_t samples = size_t(b.lineSize) * b.lines;
    const size_t bytes = (size_t(b.skipPixels) + samples) * 2 + b.fill;
    if (samples == 0 || bytes > kLargestFrame) return nullptr;
    auto frame = buffers_->take(bytes);
    uint8_t* p = frame->data() + size_t(b.skipPixels) * 2;
    for (uint32_t r = 0; r < b.lines; ++r) {
        for (uint32_t c = 0; c < b.lineSize; ++c) {
            const uint16_t v = sample(c, uint32_t(b.skipTop) + r, n);
            *p++ = static_cast<uint8_t>(v >> 8);
            *p++ = static_cast<uint8_t>(v);
        }
    }
    return frame;
}

// Called with mutex_ held.
void CcdCamera::pushEnding() {
    std::vector<uint8_t> ending(std::begin(ccdwire::kEnding), std::end(ccdwire::kEnding));
    ending.push_back(static_cast<uint8_t>(static_cast<int8_t>(coolerWheel_.temperature())));
    addInEndpoint(kStreamEndpoint).pushUnit(std::move(ending));
}

void CcdCamera::run() {
    using platform::clock::nowMs;
    std::unique_lock<std::mutex> lock(mutex_);
    const auto sleepMs = [&](double ms) {
        wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(std::max(ms, 0.01) * 1e6)));
    };
    while (!stopping_) {
        if (state_ == State::Idle || state_ == State::AwaitTrigger) {
            wake_.wait(lock);
            continue;
        }
        if (state_ == State::Exposing) {
            const double left = exposureStart_ + exposed_.exposureMs - nowMs();
            if (!stopNow_ && left > 0) {
                sleepMs(left);
                continue;
            }
            const CcdBlock b = exposed_;
            const uint32_t n = made_++;
            const double startMs = exposureStart_;
            const double lengthMs = std::min<double>(b.exposureMs, nowMs() - startMs);
            const uint32_t generation = generation_;
            lock.unlock();
            std::shared_ptr<std::vector<uint8_t>> frame = build(b, n);
            lock.lock();
            if (generation != generation_) continue;  // aborted or started again meanwhile
            if (frame) noteExposure(n, startMs, lengthMs);
            frame_ = frame;
            sent_ = 0;
            state_ = frame_ ? State::Reading : State::Idle;
            continue;
        }
        InEndpoint& stream = addInEndpoint(kStreamEndpoint);
        if (stream.queuedBytes() >= kPatchesAhead * kPatch) {
            sleepMs(config_.patchMs);
            continue;
        }
        const size_t size = frame_->size();
        const size_t length = std::min<size_t>(kPatch, size - sent_);
        stream.pushUnit(frame_, sent_, length);
        sent_ += length;
        if (sent_ >= size) {
            pushEnding();
            frame_.reset();
            state_ = State::Idle;
            continue;
        }
        sleepMs(config_.patchMs);
    }
}

CcdBlock CcdCamera::block() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return block_;
}

uint32_t CcdCamera::blocksReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
}

uint32_t CcdCamera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

bool CcdCamera::exposing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Exposing || state_ == State::AwaitTrigger;
}

void CcdCamera::setPatchMs(double ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.patchMs = ms;
}

std::vector<uint8_t> CcdCamera::serialParams() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return serialParams_.entries();
}

}  // namespace sim

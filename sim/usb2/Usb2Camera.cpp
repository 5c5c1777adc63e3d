#include "sim/usb2/Usb2Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/bus/PixelCode.h"
#include "sim/camera/CoolerStatus.h"
#include "sim/camera/FrameTimes.h"
#include "sim/camera/Thermistor.h"
#include "sim/usb2/Usb2Wire.h"

namespace sim {
namespace {

constexpr uint16_t kVendorId = 0x1618;
constexpr size_t kUnreadRunsKept = 2;
// Runs in flight at most: the unread ones, one being taken, one being made.
constexpr size_t kRunsKept = kUnreadRunsKept + 2;
constexpr size_t kLargestFrame = size_t(64) << 20;
constexpr double kShortestPeriodMs = 0.01;
constexpr uint8_t kStatusEndpoint = 0x81;
constexpr uint8_t kCommandEndpoint = 0x01;
constexpr uint8_t kSetTarget = 2, kManualDrive = 1;
constexpr uint32_t kWheelSlots = 9;

}  // namespace

Usb2Camera::Usb2Camera(Usb2CameraConfig config)
    : UsbCamera(kVendorId, config.productId),
      config_(std::move(config)),
      cooler_(platform::clock::nowMs()),
      wheel_(config_.filterWheel, kWheelSlots) {
    setDescriptors(UsbDescriptors::usb2().bulkIn(kStreamEndpoint).bulkOut(kCommandEndpoint).interruptIn(kStatusEndpoint));
    if (config_.cooler || config_.filterWheel) {
        addInEndpoint(kStatusEndpoint).setSource([this](InEndpoint& endpoint) { pushStatus(endpoint); });
        setVendorHandler(usb2wire::kFilterOrder, [this](const SetupPacket& setup, uint8_t* data) {
            if (setup.length >= 1 && data[0] >= '0' && data[0] <= '8') {
                const uint8_t slot = static_cast<uint8_t>(data[0] + 1);
                std::lock_guard<std::mutex> lock(mutex_);
                wheel_.order(&slot, 1, platform::clock::nowMs());
            }
            return ControlResult::ok(setup.length);
        });
    }
    regs_ = config_.defaults;
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return sensor(setup, data); };
    for (uint8_t request : {usb2wire::kSensorWrite, usb2wire::kSensorRead, usb2wire::kStart, usb2wire::kLongExposure,
                            usb2wire::kTransferBits, usb2wire::kSpeed, usb2wire::kSpeedByte}) {
        setVendorHandler(request, handle);
    }
    clock_ = std::thread([this] { run(); });
}

Usb2Camera::~Usb2Camera() { stopThreads(); }

void Usb2Camera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

ControlResult Usb2Camera::sensor(const SetupPacket& setup, uint8_t* data) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (setup.request != usb2wire::kSensorRead && setup.request != usb2wire::kStart) ++settings_;
    switch (setup.request) {
        case usb2wire::kSensorWrite:
            if (setup.length >= 2) regs_[setup.index] = static_cast<uint16_t>(data[0] << 8 | data[1]);
            break;
        case usb2wire::kSensorRead: {
            auto it = regs_.find(setup.index);
            const uint16_t v = it != regs_.end() ? it->second : 0;
            if (setup.length >= 1) data[0] = static_cast<uint8_t>(v >> 8);
            if (setup.length >= 2) data[1] = static_cast<uint8_t>(v);
            if (setup.length > 2) std::memset(data + 2, 0, setup.length - 2u);
            break;
        }
        case usb2wire::kStart: {
            // A restart drops the runs not yet sent and the frame in progress.
            started_ = true;
            restart_ = true;
            ++generation_;
            sinceStart_ = 0;
            for (SentFrame& f : sent_) f.sent = false;
            InEndpoint* endpoint = inEndpoint(kStreamEndpoint);
            if (endpoint != nullptr) endpoint->clear();
            break;
        }
        case usb2wire::kLongExposure:
            if (setup.length >= 4) longMs_ = uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
            break;
        case usb2wire::kTransferBits:
            if (setup.length >= 1) wide_ = data[0] != 0;
            break;
        case usb2wire::kSpeed:
        case usb2wire::kSpeedByte:
            if (setup.length >= 1) speed_ = std::min<uint8_t>(data[0], 2);
            break;
        default:
            break;
    }
    lock.unlock();
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

uint16_t Usb2Camera::reg(uint16_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = regs_.find(address);
    return it != regs_.end() ? it->second : 0;
}

std::map<uint16_t, uint16_t> Usb2Camera::registers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regs_;
}

uint32_t Usb2Camera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

uint32_t Usb2Camera::settingsTaken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

bool Usb2Camera::frameRecord(uint32_t n, FrameRecord* record) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const SentFrame& f = sent_[n % kFramesRemembered];
    if (!f.sent || f.n != n) return false;
    *record = f.record;
    return true;
}

uint32_t Usb2Camera::longExposureMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longMs_;
}

bool Usb2Camera::sixteenBit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wide_;
}

void Usb2Camera::setTemperature(int8_t degrees) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.temperature = degrees;
}

void Usb2Camera::setReadoutMs(double ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        config_.readoutMs = ms;
    }
    wake_.notify_all();
}

bool Usb2Camera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    UsbCamera::bulkOut(endpoint, data, length);
    if (!config_.cooler || endpoint != kCommandEndpoint || length < 3) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = platform::clock::nowMs();
    if (data[0] == kSetTarget) {
        const int16_t counts = static_cast<int16_t>(data[1] | data[2] << 8);
        cooler_.regulate(thermistor::degreesFromCounts(counts), now);
    } else if (data[0] == kManualDrive) {
        cooler_.drive(data[1], now);
    }
    return true;
}

void Usb2Camera::pushStatus(InEndpoint& endpoint) {
    std::vector<uint8_t> status(kStatusBytes, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        putCoolerStatus(status, cooler_, wheel_, platform::clock::nowMs());
    }
    endpoint.pushTransfer(std::move(status));
}

double Usb2Camera::temperature() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cooler_.temperature(platform::clock::nowMs());
}

double Usb2Camera::coolerPower() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cooler_.power(platform::clock::nowMs());
}

bool Usb2Camera::wheelMoving() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.moving(platform::clock::nowMs());
}

char Usb2Camera::wheelPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wheel_.position();
}

double Usb2Camera::periodMs() const {
    const auto r = [this](uint16_t a) -> double {
        auto it = regs_.find(a);
        return it != regs_.end() ? it->second : 0;
    };
    const double clockMHz = double(12u << speed_);
    double exposureUs = 0;
    switch (config_.timing) {
        case Usb2Timing::None:
            break;
        case Usb2Timing::LineLength: {
            const double pll = r(0x3030) != 0 ? r(0x3030) : 42;
            exposureUs = r(0x3012) * r(0x300C) / (clockMHz * pll / 42);
            break;
        }
        case Usb2Timing::HalfLine:
            exposureUs = r(0x3012) * r(0x300C) / 2 / (wide_ ? double(6u << std::min<uint8_t>(speed_, 1)) : 24.0);
            break;
        case Usb2Timing::GuideRow:
            exposureUs = r(9) * (r(5) + r(4) + 226) / clockMHz;
            break;
        case Usb2Timing::WideRow:
            if (longMs_ != 0) return std::max<double>(config_.readoutMs, longMs_);
            exposureUs = r(9) * 2 * (std::floor((r(4) + 1) / 2) + std::max(r(5) + 1, 450.0)) / clockMHz;
            break;
    }
    return std::max({config_.readoutMs, exposureUs / 1000, kShortestPeriodMs}) + longMs_;
}

bool Usb2Camera::geometry(uint32_t* x0, uint32_t* y0, uint32_t* w, uint32_t* h) const {
    const auto r = [this](uint16_t a) -> uint32_t {
        auto it = regs_.find(a);
        return it != regs_.end() ? it->second : 0;
    };
    if (config_.window == Usb2Window::Corners) {
        *x0 = r(0x3004);
        *y0 = r(0x3002);
        if (r(0x3008) < *x0 || r(0x3006) < *y0) return false;
        *w = r(0x3008) - *x0 + 1;
        *h = r(0x3006) - *y0 + 1;
    } else {
        *x0 = r(2);
        *y0 = r(1);
        *w = r(4) + 1;
        *h = r(3) + 1;
    }
    return size_t(*w) * *h * 2 <= kLargestFrame;
}

// Only the frame thread holds the list; a buffer only the list holds is
// nowhere in flight.
std::shared_ptr<std::vector<uint8_t>> Usb2Camera::freeRun(size_t bytes) {
    for (const std::shared_ptr<std::vector<uint8_t>>& run : runs_) {
        if (run.use_count() == 1) {
            run->resize(bytes);
            return run;
        }
    }
    auto run = std::make_shared<std::vector<uint8_t>>(bytes);
    if (runs_.size() < kRunsKept) runs_.push_back(run);
    return run;
}

// Every byte of the run is written.
std::shared_ptr<std::vector<uint8_t>> Usb2Camera::build(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, bool wide,
                                                        uint32_t n, int8_t temperature) {
    const size_t bytes = size_t(w) * h * (wide ? 2 : 1);
    std::shared_ptr<std::vector<uint8_t>> run = freeRun(bytes + sizeof usb2wire::kEnding + 1);
    uint8_t* p = run->data();
    for (uint32_t r = 0; r < h; ++r) {
        const uint32_t y = y0 + r;
        for (uint32_t c = 0; c < w; ++c) {
            const uint32_t x = x0 + c;
            const bool dark = x < config_.darkLeft || (x >= config_.darkRight && x < config_.darkEnd);
            if (wide) {
                const uint16_t v = static_cast<uint16_t>(pixelMsb(x, y, n, 12) >> 4);
                *p++ = static_cast<uint8_t>(v >> 4);
                *p++ = static_cast<uint8_t>(v & 0x0F);
            } else {
                *p++ = dark ? darkLevel(y) : pixel8(x, y, n);
            }
        }
    }
    std::memcpy(p, usb2wire::kEnding, sizeof usb2wire::kEnding);
    p[sizeof usb2wire::kEnding] = static_cast<uint8_t>(temperature);
    return run;
}

void Usb2Camera::run() {
    using platform::clock::nowMs;
    std::unique_lock<std::mutex> lock(mutex_);
    double startMs = nowMs();
    // The frame whose exposure runs: its number is given as it begins, so a
    // restart leaves the frame it drops a number no frame sent carries.
    uint32_t n = 0;
    uint32_t settingsBefore = 0;
    bool begun = false;
    const auto woken = [this] { return stopping_ || restart_; };
    while (!stopping_) {
        if (!started_) {
            wake_.wait(lock, woken);
            continue;
        }
        if (restart_) {
            restart_ = false;
            startMs = nowMs();
            begun = false;
        }
        if (!begun) {
            n = made_++;
            settingsBefore = settings_;
            ++sinceStart_;
            begun = true;
        }
        const double periodMs = this->periodMs();
        const double waitMs = startMs + periodMs - nowMs();
        if (waitMs > 0) {
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(waitMs * 1e6)), woken);
            continue;
        }
        const double frameStartMs = startMs;
        startMs += periodMs;
        begun = false;
        uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
        if (!geometry(&x0, &y0, &w, &h)) continue;
        const bool wide = wide_;
        const int8_t temperature = config_.temperature;
        const uint32_t generation = generation_;
        lock.unlock();
        InEndpoint* endpoint = inEndpoint(kStreamEndpoint);
        const size_t runLength = size_t(w) * h * (wide ? 2 : 1) + sizeof usb2wire::kEnding + 1;
        std::shared_ptr<std::vector<uint8_t>> unit;
        if (endpoint != nullptr && endpoint->queuedBytes() < kUnreadRunsKept * runLength) {
            unit = build(x0, y0, w, h, wide, n, temperature);
        }
        lock.lock();
        if (unit && generation == generation_) {
            noteExposure(n, frameStartMs, periodMs);
            endpoint->pushUnit(std::move(unit), 0, runLength);
            sent_[n % kFramesRemembered] = {n, {frameStartMs, periodMs, settingsBefore, sinceStart_}, true};
        }
        // A late clock does not send a burst to catch up.
        startMs = std::max(startMs, nowMs() - periodMs);
    }
}

}  // namespace sim

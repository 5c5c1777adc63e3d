#include "sim/ccd/VitaCamera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/camera/FrameTimes.h"
#include "sim/ccd/BigEndian.h"

namespace sim {
namespace {

constexpr uint8_t kVitaRegisterBlock = 0xB5;
constexpr uint8_t kVitaStart = 0xB3;
constexpr uint8_t kVitaGuide = 0x10;
constexpr uint8_t kVitaDataPipe = 0x86;
constexpr uint8_t kVitaCommandPipe = 0x01;
constexpr uint8_t kVitaStop = 0xFF;
constexpr uint8_t kVitaExposureCount = 4;
constexpr uint8_t kVitaExposureLine = 5;
constexpr uint32_t kVitaBlockBytes = 64;
// The sensor's frame timing: the shortest exposure, the frame overhead,
// its lines and the time of one line, in ms.
constexpr double kVitaBaseMs = 0.23;
constexpr double kVitaOverheadMs = 3.2;
constexpr double kVitaLines = 503;
constexpr double kVitaLineMs = 0.066;

}  // namespace

VitaCamera::VitaCamera(uint16_t vendorId, uint16_t productId) : UsbCamera(vendorId, productId) {
    setDescriptors(UsbDescriptors::usb2().bulkIn(kVitaDataPipe).bulkOut(kVitaCommandPipe));
    addInEndpoint(kVitaDataPipe).setSource([this](InEndpoint&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!streaming_ || wanted_) return;
            wanted_ = true;
        }
        wake_.notify_all();
    });
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return request(setup, data); };
    for (uint8_t code : {kVitaRegisterBlock, kVitaStart, kVitaGuide}) setVendorHandler(code, handle);
    clock_ = std::thread([this] { run(); });
}

VitaCamera::~VitaCamera() { stopThreads(); }

void VitaCamera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

ControlResult VitaCamera::request(const SetupPacket& setup, uint8_t* data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (setup.request == kVitaRegisterBlock && setup.length >= kVitaBlockBytes) {
            lineWidth_ = be16(data + 7);
            padWords_ = be16(data + 17);
        } else if (setup.request == kVitaStart) {
            streaming_ = true;
            startMs_ = platform::clock::nowMs();
        }
    }
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

bool VitaCamera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    UsbCamera::bulkOut(endpoint, data, length);
    if (endpoint != kVitaCommandPipe || length < 1) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (data[0] == kVitaStop) {
            streaming_ = wanted_ = false;
            ++stops_;
            if (InEndpoint* in = inEndpoint(kVitaDataPipe)) in->clear();
        } else if (data[0] == kVitaExposureCount && length >= 4) {
            count_ = uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        } else if (data[0] == kVitaExposureLine && length >= 3) {
            line_ = be16(data + 1);
        }
    }
    wake_.notify_all();
    return true;
}

double VitaCamera::exposureMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exposureMsLocked();
}

double VitaCamera::exposureMsLocked() const {
    const double line = std::min<double>(line_, kVitaLines);
    if (count_ == 0) return kVitaBaseMs + (kVitaLines - line) * kVitaLineMs;
    return count_ + kVitaLines * kVitaLineMs + kVitaOverheadMs - line * kVitaLineMs;
}

// A read waiting takes the frame of the next exposure to end; the sensor
// keeps its timing whether read or not.
void VitaCamera::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!streaming_ || !wanted_) {
            wake_.wait(lock);
            continue;
        }
        const double exposure = exposureMsLocked();
        const double now = platform::clock::nowMs();
        const uint64_t k = static_cast<uint64_t>(std::max(0.0, std::floor((now - startMs_) / exposure)));
        const double endMs = startMs_ + double(k + 1) * exposure;
        if (endMs > now) {
            // Woken early by a stop or a new exposure, the frame is worked out again.
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>((endMs - now) * 1e6) + 1));
            if (platform::clock::nowMs() < endMs) continue;
        }
        if (!streaming_ || !wanted_) continue;
        wanted_ = false;
        const uint32_t n = ++sent_;
        noteExposure(n, endMs - exposure, exposure);
        const uint32_t width = lineWidth_, pad = padWords_ * 2u, stops = stops_;
        if (width == 0) continue;
        lock.unlock();
        std::vector<uint8_t> frame = makeFrame(width, pad, n);
        lock.lock();
        // Pushed under the lock a stop clears the pipe under: a frame the
        // stop ended never lands after the clear.
        if (stops != stops_) continue;
        if (InEndpoint* in = inEndpoint(kVitaDataPipe)) in->pushUnit(std::move(frame));
    }
}

std::vector<uint8_t> VitaCamera::makeFrame(uint32_t width, uint32_t pad, uint32_t n) {
    std::vector<uint8_t> frame(pad + size_t(width) * kRawHeight * 2, kPadByte);
    uint8_t* p = frame.data() + pad;
    for (uint32_t r = 0; r < kRawHeight; ++r) {
        for (uint32_t c = 0; c < width; ++c, p += 2) {
            const uint16_t v = code(c, r, n);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return frame;
}

bool VitaCamera::streaming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streaming_;
}

uint32_t VitaCamera::framesSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

}  // namespace sim

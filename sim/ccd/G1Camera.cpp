#include "sim/ccd/G1Camera.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "sim/bus/FunctionClock.h"
#include "sim/ccd/BigEndian.h"

namespace sim {
namespace {

constexpr uint8_t kExpose = 0x12;
constexpr uint8_t kSensorBlock = 0x13;
constexpr uint8_t kSensorTiming = 0x14;
constexpr uint8_t kSensorApply = 0x16;
constexpr uint8_t kGuide = 0x10;
constexpr uint8_t kDataPipe = 0x82;
constexpr uint8_t kCommandPipe = 0x01;
constexpr uint32_t kBlockBytes = 18;
constexpr uint32_t kExtraColumns = 244;

}  // namespace

G1Camera::G1Camera(uint16_t vendorId, uint16_t productId) : UsbCamera(vendorId, productId) {
    setDescriptors(UsbDescriptors::usb2().bulkIn(kDataPipe).bulkOut(kCommandPipe));
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return request(setup, data); };
    for (uint8_t code : {kExpose, kSensorBlock, kSensorTiming, kSensorApply, kGuide}) setVendorHandler(code, handle);
    clock_ = std::thread([this] { run(); });
}

G1Camera::~G1Camera() { stopThreads(); }

void G1Camera::stopThreads() { stopClock(mutex_, wake_, stopping_, clock_); }

ControlResult G1Camera::request(const SetupPacket& setup, uint8_t* data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (setup.request == kSensorBlock && setup.length >= kBlockBytes) {
            rows_ = be16(data + 12) + 1u;
            width_ = be16(data + 14) + 1u;
            transfer_ = uint32_t(setup.index) << 16 | setup.value;
        } else if (setup.request == kExpose) {
            ++generation_;
            if (InEndpoint* in = inEndpoint(kDataPipe)) in->clear();
            exposing_ = true;
            endMs_ = platform::clock::nowMs() + std::max<uint16_t>(setup.value, 1);
        }
    }
    wake_.notify_all();
    return ControlResult::ok(setup.length);
}

void G1Camera::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!exposing_) {
            wake_.wait(lock);
            continue;
        }
        const double waitMs = endMs_ - platform::clock::nowMs();
        if (waitMs > 0) {
            wake_.wait_until(lock, platform::clock::deadlineAfterNs(static_cast<uint64_t>(waitMs * 1e6) + 1));
            continue;
        }
        exposing_ = false;
        const uint32_t width = width_, rows = rows_, bytes = transfer_;
        const uint32_t generation = generation_;
        lock.unlock();
        auto frame = std::make_shared<std::vector<uint8_t>>(bytes, kFill);
        const uint32_t stride = width + kExtraColumns;
        for (uint32_t r = 0; r < rows && uint64_t(r + 1) * stride <= bytes; ++r) {
            for (uint32_t c = 0; c < width; ++c) (*frame)[size_t(r) * stride + c] = code(c, r);
        }
        lock.lock();
        // Pushed under the lock a new exposure clears the pipe under, so that
        // a frame it replaced never lands after the clear.
        if (generation == generation_) {
            InEndpoint* in = inEndpoint(kDataPipe);
            if (in != nullptr && bytes != 0) in->pushUnit(std::move(frame), 0, bytes);
        }
        ++made_;
    }
}

uint32_t G1Camera::transferBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transfer_;
}

uint32_t G1Camera::framesMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

}  // namespace sim

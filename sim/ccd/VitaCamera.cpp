#include "sim/ccd/VitaCamera.h"

#include <memory>
#include <vector>

#include "sim/ccd/BigEndian.h"

namespace sim {
namespace {

constexpr uint8_t kVitaRegisterBlock = 0xB5;
constexpr uint8_t kVitaStart = 0xB3;
constexpr uint8_t kVitaGuide = 0x10;
constexpr uint8_t kVitaDataPipe = 0x86;
constexpr uint8_t kVitaCommandPipe = 0x01;
constexpr uint8_t kVitaStop = 0xFF;
constexpr uint32_t kVitaBlockBytes = 64;

}  // namespace

VitaCamera::VitaCamera(uint16_t vendorId, uint16_t productId) : UsbCamera(vendorId, productId) {
    setDescriptors(UsbDescriptors::usb2().bulkIn(kVitaDataPipe).bulkOut(kVitaCommandPipe));
    addInEndpoint(kVitaDataPipe).setSource([this](InEndpoint& endpoint) { pushFrame(endpoint); });
    const auto handle = [this](const SetupPacket& setup, uint8_t* data) { return request(setup, data); };
    for (uint8_t code : {kVitaRegisterBlock, kVitaStart, kVitaGuide}) setVendorHandler(code, handle);
}

ControlResult VitaCamera::request(const SetupPacket& setup, uint8_t* data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (setup.request == kVitaRegisterBlock && setup.length >= kVitaBlockBytes) {
        lineWidth_ = be16(data + 7);
        padWords_ = be16(data + 17);
    } else if (setup.request == kVitaStart) {
        streaming_ = true;
    }
    return ControlResult::ok(setup.length);
}

bool VitaCamera::bulkOut(uint8_t endpoint, const uint8_t* data, uint32_t length) {
    UsbCamera::bulkOut(endpoint, data, length);
    if (endpoint == kVitaCommandPipe && length >= 1 && data[0] == kVitaStop) {
        std::lock_guard<std::mutex> lock(mutex_);
        streaming_ = false;
        if (InEndpoint* in = inEndpoint(kVitaDataPipe)) in->clear();
    }
    return true;
}

// The next frame, made when a read finds none waiting.
void VitaCamera::pushFrame(InEndpoint& endpoint) {
    uint32_t width = 0, pad = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!streaming_ || lineWidth_ == 0) return;
        width = lineWidth_;
        pad = padWords_ * 2u;
        ++sent_;
    }
    std::vector<uint8_t> frame(pad + size_t(width) * kRawHeight * 2, kPadByte);
    uint8_t* p = frame.data() + pad;
    for (uint32_t r = 0; r < kRawHeight; ++r) {
        for (uint32_t c = 0; c < width; ++c, p += 2) {
            const uint16_t v = code(c, r);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    endpoint.pushUnit(std::move(frame));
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

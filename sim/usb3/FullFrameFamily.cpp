#include "sim/usb3/FullFrameFamily.h"

#include <algorithm>

#include "sim/usb3/FpgaWindowFamily.h"

namespace sim {
namespace {

constexpr uint16_t kSensorBank = 2;
constexpr uint16_t kCropStart = 8;
constexpr uint16_t kShutter = 6;
constexpr uint8_t kClock37_5MHz = 2;
constexpr uint32_t kFullFrameLeadRows = 48;
constexpr uint32_t kFullFrameLeadCols = 4;

// The FPGA window family with this sensor's overscan, crop and clock.
class FullFrameFamily : public FpgaWindowFamily {
public:
    explicit FullFrameFamily(uint32_t singleRows)
        : FpgaWindowFamily({1.0 / 37.5, 14, {true, 2048, 1}}), singleRows_(singleRows) {}

    bool running(const Usb3Registers& regs) const override {
        return regs.fpga[kRegClock] == kClock37_5MHz && layout(regs).rows > kFullFrameLeadRows &&
               FpgaWindowFamily::running(regs);
    }
    double framePeriodUs(const Usb3Registers& regs) const override {
        return FpgaWindowFamily::framePeriodUs(regs) * exposureFrames(regs);
    }
    // From the shutter line of the first frame to the end of the last.
    double exposureUs(const Usb3Registers& regs) const override {
        const double frame = FpgaWindowFamily::framePeriodUs(regs);
        const uint32_t vmax = regs.fpgaValue(kRegVmax, 4);
        if (vmax == 0) return 0;
        const double shutter = regs.sensorValue(kSensorBank, kShutter, 2);
        return std::max(framePeriodUs(regs) - shutter * frame / vmax, 0.0);
    }
    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l = FpgaWindowFamily::layout(regs);
        const bool single = regs.fpga[kRegMode] == 1;
        if (single) l.rows = singleRows_;
        l.leadRows = kFullFrameLeadRows;
        l.leadCols = kFullFrameLeadCols;
        l.originY = single ? 0 : regs.sensorValue(kSensorBank, kCropStart, 2);
        return l;
    }

private:
    const uint32_t singleRows_;
};

struct FullFrameModel {
    uint32_t type;
    uint16_t product;
    uint32_t singleRows;
    bool climate;  // humidity and pressure sensors
};

const FullFrameModel kFullFrameModels[] = {{4043, 0xC368, 4956, true},
                                           {4068, 0xC36A, 4956, true},
                                           {4053, 0xC129, 4134, false},
                                           {4074, 0xC12B, 4134, false}};

// Items of the information request 0xD5: a presence flag in byte 0, a
// reading as a big-endian 16-bit count (humidity in 0.01 %, pressure in 0.1 hPa).
constexpr uint8_t kInfoRequest = 0xD5;
constexpr uint16_t kHumidityItem = 1, kHumidityPresentItem = 2, kPressurePresentItem = 7, kPressureItem = 8;

void answerClimate(Usb3Camera& camera) {
    camera.setVendorAnswer(kInfoRequest, 0, kHumidityPresentItem, {1});
    camera.setVendorAnswer(kInfoRequest, 0, kHumidityItem, {0x12, 0x34});
    camera.setVendorAnswer(kInfoRequest, 0, kPressurePresentItem, {1});
    camera.setVendorAnswer(kInfoRequest, 0, kPressureItem, {0x27, 0x95});
}

}  // namespace

std::shared_ptr<Usb3Camera> makeFullFrameCamera(uint32_t typeCode) {
    for (const FullFrameModel& m : kFullFrameModels) {
        if (m.type != typeCode) continue;
        Usb3CameraConfig config;
        config.productId = m.product;
        config.colour = 1;
        config.cooler = true;
        config.filterWheel = true;
        config.family = std::make_shared<const FullFrameFamily>(m.singleRows);
        auto camera = std::make_shared<Usb3Camera>(std::move(config));
        camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
        if (m.climate) answerClimate(*camera);
        return camera;
    }
    return nullptr;
}

}  // namespace sim

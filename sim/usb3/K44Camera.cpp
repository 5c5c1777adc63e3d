// The 4968 x 3378 sensor family. Sensor writes come with wValue 0x81 (one
// byte each). Live (FPGA 36 = 0): every row is 4968 samples, the frame is
// the crop (sensor 13/14 rows, from sensor row 11/12) and 32 rows more.
// Single shots (36 = 1) read the whole sensor. Samples are 16-bit (12
// significant) when FPGA register 2 is 1. Clock (FPGA 11): 2 -> 0.04 us,
// 3 -> 1/16.67 us. A frame lasts VMAX (22..25) x HMAX (26..29) clocks, or
// sleep frames (56/57, at least two) of those while 54 = 1; a short single
// shot lasts its exposure, (VMAX - shutter line (sensor 5/6)) lines, and a
// short live frame exposes those lines of its VMAX.
#include "sim/usb3/K44Camera.h"

#include <algorithm>

#include "sim/usb3/Usb3Family.h"

namespace sim {
namespace {

constexpr uint16_t kBank = 0x81;
constexpr uint32_t kCols = 4968, kRows = 3378;
constexpr uint32_t kRowsOverCrop = 32;
constexpr uint16_t kSensorShutter = 5, kSensorCropStart = 11, kSensorCropRows = 13;
constexpr uint8_t kClockFast = 2, kClockSlow = 3;
constexpr double kClockFastUs = 0.04, kClockSlowUs = 1 / 16.67;
constexpr uint32_t kSignificantBits = 12;
constexpr uint16_t kProduct = 0xC166;

uint32_t fpgaWord(const Usb3Registers& regs, uint16_t first, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | regs.fpga[first + i];
    return v;
}

class K44Family : public Usb3Family {
public:
    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length >= 1) regs.setSensor(setup.value, setup.index, data[0]);
    }

    bool running(const Usb3Registers& regs) const override {
        const Usb3FrameLayout l = layout(regs);
        return l.cols > 0 && l.rows > 0 && framePeriodUs(regs) > 0;
    }

    double framePeriodUs(const Usb3Registers& regs) const override {
        const double clock = clockUs(regs);
        const uint32_t vmax = fpgaWord(regs, kRegVmax, 4);
        const double line = double(fpgaWord(regs, kRegHmax, 4)) * clock;
        if (regs.fpga[kRegLong] == 1) return double(exposureFrames(regs)) * vmax * line;
        if (regs.fpga[kRegMode] != 1) return vmax * line;
        const uint32_t shutter = regs.sensorValue(kBank, kSensorShutter, 2);
        return shutter < vmax ? (vmax - shutter) * line : 0;
    }

    double exposureUs(const Usb3Registers& regs) const override {
        const uint32_t vmax = fpgaWord(regs, kRegVmax, 4);
        if (regs.fpga[kRegLong] == 1 || regs.fpga[kRegMode] == 1 || vmax == 0) return framePeriodUs(regs);
        const uint32_t shutter = std::min(regs.sensorValue(kBank, kSensorShutter, 2), vmax);
        return framePeriodUs(regs) * (vmax - shutter) / vmax;
    }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
        l.significantBits = l.depth == 16 ? kSignificantBits : 8;
        l.cols = kCols;
        if (regs.fpga[kRegMode] == 1) {
            l.rows = kRows;
            return l;
        }
        l.rows = regs.sensorValue(kBank, kSensorCropRows, 2) + kRowsOverCrop;
        l.originY = regs.sensorValue(kBank, kSensorCropStart, 2);
        return l;
    }

    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, 2048, 1}; }

private:
    static double clockUs(const Usb3Registers& regs) {
        if (regs.fpga[kRegClock] == kClockFast) return kClockFastUs;
        if (regs.fpga[kRegClock] == kClockSlow) return kClockSlowUs;
        return 0;
    }
};

}  // namespace

std::shared_ptr<Usb3Camera> makeK44Camera() {
    Usb3CameraConfig config;
    config.productId = kProduct;
    config.colour = 1;
    config.cooler = true;
    config.filterWheel = true;
    config.family = std::make_shared<const K44Family>();
    auto camera = std::make_shared<Usb3Camera>(std::move(config));
    camera->setDescriptors(UsbDescriptors::usb3().bulkIn(Usb3Camera::kStreamEndpoint).bulkOut(0x01));
    return camera;
}

}  // namespace sim

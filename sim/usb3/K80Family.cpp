// The 3056 x 2048 sensor family. The frame is the window's width, and its
// height less one row under 16 lead rows. A long exposure repeats the
// sensor frame count + 1 times before it is sent. The cooled cameras' FPGA
// times the same sensor: the frame lasts VMAX x HMAX counts of the FPGA's
// clock, and single shots (two frames each) are buffered in DDR memory.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kTiming = {512, 0x302C, 0x302F, 0.01818181818181818, 14};
constexpr uint16_t kLongCount = 0x3041;
constexpr uint16_t kWindowX = 0x319C;
constexpr uint16_t kWindowWidth = 0x319E;
constexpr uint16_t kWindowY = 0x31A0;
constexpr uint16_t kWindowHeight = 0x31A2;
constexpr uint32_t kLeadRows = 16;
constexpr uint32_t kRowsOverHeight = 15;

class K80Family : public AddressedSensorFamily {
public:
    K80Family() : AddressedSensorFamily(kTiming) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t height = reg(regs, kWindowHeight, 2);
        return frame(regs, reg(regs, kWindowWidth, 2), height > 0 ? height + kRowsOverHeight : 0, 0, kLeadRows,
                     reg(regs, kWindowX, 2), reg(regs, kWindowY, 2));
    }

protected:
    uint32_t framesPerExposure(const Usb3Registers& regs) const override { return reg(regs, kLongCount, 2) + 1; }
};

// FPGA register 11: 1 = 20 ns, 2 = 40 ns a count; anything else stops it.
constexpr uint16_t kFpgaClock = 11;
constexpr uint16_t kFpgaVmax = 22;
constexpr uint16_t kFpgaHmax = 26;
constexpr Usb3DdrSettings kCoolDdr{true, 2048, 2};

class K80CoolFamily : public K80Family {
public:
    double framePeriodUs(const Usb3Registers& regs) const override {
        const uint8_t clock = regs.fpga[kFpgaClock];
        const double us = clock == 1 ? 0.02 : clock == 2 ? 0.04 : 0;
        return double(regs.fpgaValue(kFpgaVmax, 4)) * regs.fpgaValue(kFpgaHmax, 4) * us;
    }
    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return kCoolDdr; }
};

}  // namespace

std::shared_ptr<const Usb3Family> k80CoolFamily() {
    static const auto family = std::make_shared<const K80CoolFamily>();
    return family;
}

std::shared_ptr<const Usb3Family> k80Family() {
    static const auto family = std::make_shared<const K80Family>();
    return family;
}

}  // namespace sim

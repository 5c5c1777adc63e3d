// The 3056 x 2048 sensor family. The frame is the window's width, and its
// height less one row under 16 lead rows. A long exposure repeats the
// sensor frame count + 1 times before it is sent. The cooled cameras' FPGA
// times the same sensor: the frame lasts VMAX x HMAX counts of the FPGA's
// clock, and single shots (two frames each) are buffered in DDR memory.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kK80Timing = {512, 0x302C, 0x302F, 0x3034, 0.01818181818181818, 14};
constexpr uint16_t kLongCount = 0x3041;
constexpr uint16_t kK80WindowX = 0x319C;
constexpr uint16_t kK80WindowWidth = 0x319E;
constexpr uint16_t kK80WindowY = 0x31A0;
constexpr uint16_t kK80WindowHeight = 0x31A2;
constexpr uint32_t kK80LeadRows = 16;
constexpr uint32_t kK80RowsOverHeight = 15;

class K80Family : public AddressedSensorFamily {
public:
    K80Family() : AddressedSensorFamily(kK80Timing) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t height = reg(regs, kK80WindowHeight, 2);
        return frame(regs, reg(regs, kK80WindowWidth, 2), height > 0 ? height + kK80RowsOverHeight : 0, 0, kK80LeadRows,
                     reg(regs, kK80WindowX, 2), reg(regs, kK80WindowY, 2));
    }

protected:
    uint32_t framesPerExposure(const Usb3Registers& regs) const override { return reg(regs, kLongCount, 2) + 1; }
};

constexpr Usb3DdrSettings kCoolDdr{true, 2048, 2};

// FPGA register 11: 1 = 20 ns, 2 = 40 ns a count; anything else stops it.
class K80CoolFamily : public K80Family {
public:
    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return kCoolDdr; }

protected:
    FrameLines frameLines(const Usb3Registers& regs) const override {
        const uint8_t clock = regs.fpga[kRegClock];
        return {double(regs.fpgaValue(kRegVmax, 4)), double(regs.fpgaValue(kRegHmax, 4)),
                clock == 1 ? 0.02 : clock == 2 ? 0.04 : 0};
    }
    uint32_t framesPerExposure(const Usb3Registers&) const override { return 1; }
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

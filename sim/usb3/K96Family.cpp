// The 1920 x 1080 sensor family. The window is 4 columns wider than the
// image; the frame has the window's width when the image width is not a
// multiple of 8, else 4 columns more, and 13 rows more than the window,
// the image starting 16 rows down. Samples are 16-bit when FPGA register 2
// is 1. Clock byte 0 runs the sensor twenty times slower.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kK96Timing = {0x3000, 0x3018, 0x301C, 0x3020, 0.005798361962745525, 12};
constexpr double kSlowClockFactor = 20;
constexpr uint16_t kK96WindowY = 0x303C;
constexpr uint16_t kK96WindowHeight = 0x303E;
constexpr uint16_t kK96WindowX = 0x3040;
constexpr uint16_t kK96WindowWidth = 0x3042;
constexpr uint32_t kWidthOverImage = 4;
constexpr uint32_t kAlignedExtraCols = 4;
constexpr uint32_t kK96RowsOverHeight = 13;
constexpr uint32_t kK96LeadRows = 16;

class K96Family : public AddressedSensorFamily {
public:
    K96Family() : AddressedSensorFamily(kK96Timing) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t width = reg(regs, kK96WindowWidth, 2);
        const uint32_t height = reg(regs, kK96WindowHeight, 2);
        if (width <= kWidthOverImage || height == 0) return {};
        const uint32_t cols = (width - kWidthOverImage) % 8 != 0 ? width : width + kAlignedExtraCols;
        return frame(regs, cols, height + kK96RowsOverHeight, 0, kK96LeadRows, reg(regs, kK96WindowX, 2),
                     reg(regs, kK96WindowY, 2));
    }

protected:
    double clockUs(const Usb3Registers& regs) const override {
        return regs.clockByte == 0 ? kK96Timing.clockUs * kSlowClockFactor : kK96Timing.clockUs;
    }
    uint32_t wireDepth(const Usb3Registers& regs) const override { return regs.fpga[kRegDepth] == 1 ? 16 : 8; }
};

// The cooled camera with this sensor: the FPGA times it (VMAX 22..25 x HMAX
// 26..29 clocks of 1/75 us, run by register 35) and the depth flag of
// request 0xD1 selects 16-bit samples. Its frames always stream.
class K96CoolFamily : public K96Family {
public:
    bool fpgaTimed() const override { return true; }

protected:
    FrameLines frameLines(const Usb3Registers& regs) const override {
        return {double(regs.fpgaValue(kFpgaVmax, 4)), double(regs.fpgaValue(kFpgaHmax, 4)), kCoolClockUs};
    }
    uint32_t wireDepth(const Usb3Registers& regs) const override { return regs.depthFlag == 1 ? 16 : 8; }

private:
    static constexpr uint16_t kFpgaVmax = 22;
    static constexpr uint16_t kFpgaHmax = 26;
    static constexpr double kCoolClockUs = 1.0 / 75;
};

}  // namespace

std::shared_ptr<const Usb3Family> k96CoolFamily() {
    static const auto family = std::make_shared<const K96CoolFamily>();
    return family;
}

std::shared_ptr<const Usb3Family> k96Family() {
    static const auto family = std::make_shared<const K96Family>();
    return family;
}

}  // namespace sim

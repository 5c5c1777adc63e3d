// The 1280 x 960 sensor family. The frame is the window with 3 more columns
// and 17 more rows; its image starts 24 rows below the frame's first row.
// The cooled camera's FPGA times the same sensor: the frame lasts VMAX x
// HMAX counts of the FPGA's clock; its frames all come from the stream.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kTiming = {512, 0x3018, 0x301B, 0.00625, 12};
constexpr uint16_t kWindowY = 0x3038;
constexpr uint16_t kWindowHeight = 0x303A;
constexpr uint16_t kWindowX = 0x303C;
constexpr uint16_t kWindowWidth = 0x303E;
constexpr uint32_t kColsOverWidth = 3;
constexpr uint32_t kRowsOverHeight = 17;
constexpr uint32_t kLeadRows = 24;

class K25Family : public AddressedSensorFamily {
public:
    K25Family() : AddressedSensorFamily(kTiming) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t width = reg(regs, kWindowWidth, 2);
        const uint32_t height = reg(regs, kWindowHeight, 2);
        if (width == 0 || height == 0) return {};
        return frame(regs, width + kColsOverWidth, height + kRowsOverHeight, 0, kLeadRows, reg(regs, kWindowX, 2),
                     reg(regs, kWindowY, 2));
    }
};

// FPGA register 11: 1 = 6.25 ns a count; anything else stops it.
constexpr uint16_t kFpgaClock = 11;
constexpr uint16_t kFpgaVmax = 22;
constexpr uint16_t kFpgaHmax = 26;

class K25CoolFamily : public K25Family {
public:
    double framePeriodUs(const Usb3Registers& regs) const override {
        const double us = regs.fpga[kFpgaClock] == 1 ? 0.00625 : 0;
        return double(regs.fpgaValue(kFpgaVmax, 4)) * regs.fpgaValue(kFpgaHmax, 4) * us;
    }
    bool fpgaTimed() const override { return true; }
};

}  // namespace

std::shared_ptr<const Usb3Family> k25CoolFamily() {
    static const auto family = std::make_shared<const K25CoolFamily>();
    return family;
}

std::shared_ptr<const Usb3Family> k25Family() {
    static const auto family = std::make_shared<const K25Family>();
    return family;
}

}  // namespace sim

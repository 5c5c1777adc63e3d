// The 1280 x 960 sensor family. The frame is the window with 3 more columns
// and 17 more rows; its image starts 24 rows below the frame's first row.
// The cooled camera's FPGA times the same sensor: the frame lasts VMAX x
// HMAX counts of the FPGA's clock; its frames all come from the stream.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kK25Timing = {512, 0x3018, 0x301B, 0x3020, 0.00625, 12};
constexpr uint16_t kK25WindowY = 0x3038;
constexpr uint16_t kK25WindowHeight = 0x303A;
constexpr uint16_t kK25WindowX = 0x303C;
constexpr uint16_t kK25WindowWidth = 0x303E;
constexpr uint32_t kK25ColsOverWidth = 3;
constexpr uint32_t kK25RowsOverHeight = 17;
constexpr uint32_t kK25LeadRows = 24;

class K25Family : public AddressedSensorFamily {
public:
    K25Family() : AddressedSensorFamily(kK25Timing) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t width = reg(regs, kK25WindowWidth, 2);
        const uint32_t height = reg(regs, kK25WindowHeight, 2);
        if (width == 0 || height == 0) return {};
        return frame(regs, width + kK25ColsOverWidth, height + kK25RowsOverHeight, 0, kK25LeadRows,
                     reg(regs, kK25WindowX, 2), reg(regs, kK25WindowY, 2));
    }
};

// FPGA register 11: 1 = 6.25 ns a count; anything else stops it.
class K25CoolFamily : public K25Family {
public:
    bool fpgaTimed() const override { return true; }

protected:
    FrameLines frameLines(const Usb3Registers& regs) const override {
        return {double(regs.fpgaValue(kRegVmax, 4)), double(regs.fpgaValue(kRegHmax, 4)),
                regs.fpga[kRegClock] == 1 ? 0.00625 : 0};
    }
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

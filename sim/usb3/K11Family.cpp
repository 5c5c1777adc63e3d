// The 1920 x 1200 sensor family of 3.75 um pixels. The frame is the window
// with 4 more columns and 17 more rows; its image starts 16 columns right
// of and 29 rows below the frame's first sample.
#include "sim/usb3/AddressedSensorFamily.h"
#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr SensorTiming kK11Timing = {512, 0x3018, 0x301B, 0x3020, 0.009998222222222223, 12};
constexpr uint16_t kK11WindowY = 0x3038;
constexpr uint16_t kK11WindowHeight = 0x303A;
constexpr uint16_t kK11WindowX = 0x303C;
constexpr uint16_t kK11WindowWidth = 0x303E;
constexpr uint32_t kK11ColsOverWidth = 4;
constexpr uint32_t kK11RowsOverHeight = 17;
constexpr uint32_t kK11LeadCols = 16;
constexpr uint32_t kK11LeadRows = 29;

class K11Family : public AddressedSensorFamily {
public:
    K11Family() : AddressedSensorFamily(kK11Timing) {}

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        const uint32_t width = reg(regs, kK11WindowWidth, 2);
        const uint32_t height = reg(regs, kK11WindowHeight, 2);
        if (width == 0 || height == 0) return {};
        return frame(regs, width + kK11ColsOverWidth, height + kK11RowsOverHeight, kK11LeadCols, kK11LeadRows,
                     reg(regs, kK11WindowX, 2), reg(regs, kK11WindowY, 2));
    }
};

}  // namespace

std::shared_ptr<const Usb3Family> k11Family() {
    static const auto family = std::make_shared<const K11Family>();
    return family;
}

}  // namespace sim

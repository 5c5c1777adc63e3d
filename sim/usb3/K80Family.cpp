// The 3056 x 2048 sensor family. The frame is the window's width, and its
// height less one row under 16 lead rows. A long exposure repeats the
// sensor frame count + 1 times before it is sent.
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

}  // namespace

std::shared_ptr<const Usb3Family> k80Family() {
    static const auto family = std::make_shared<const K80Family>();
    return family;
}

}  // namespace sim

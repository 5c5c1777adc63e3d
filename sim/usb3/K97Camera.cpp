// The 5544 x 3684 sensor family. Sensor writes come with wValue 0x81 (one
// byte each). Every row is 5640 samples, the image starting at column 96
// and row 18. Live (FPGA 36 = 0): the sensor reads 3692 - 2 x margin rows
// (sensor 113/114) from its crop start row (111/112), and streams only while
// sensor register 0 is 0. Single shots (36 = 1) read 3710 rows from sensor
// row 0. Samples are 16-bit (12 significant) when FPGA register 2 is 1 and
// sensor register 5 is 3. Clock (FPGA 11): 1 -> 0.02 us, 2 -> 0.04 us; a
// frame lasts VMAX (22..25) x HMAX (26..29) clocks. A pulse of FPGA
// register 1 while the run is on arms the next shot.
#include "sim/usb3/K97Camera.h"

#include "sim/usb3/K97Wire.h"
#include "sim/usb3/Usb3Family.h"

namespace sim {
namespace {

using namespace k97wire;

constexpr uint16_t kRegVmax = 22, kRegHmax = 26;
constexpr double kClockFastUs = 0.02, kClockSlowUs = 0.04;
constexpr uint32_t kSignificantBits = 12;
constexpr uint16_t kProduct = 0xC184;

class K97Family : public Usb3Family {
public:
    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length >= 1) regs.setSensor(setup.value, setup.index, data[0]);
    }

    bool running(const Usb3Registers& regs) const override {
        const Usb3FrameLayout l = layout(regs);
        const bool gateOpen = regs.fpga[kRegMode] == 1 || regs.sensorByte(kBank, kSensorGate) == 0;
        return gateOpen && l.rows > l.leadRows && framePeriodUs(regs) > 0;
    }

    double framePeriodUs(const Usb3Registers& regs) const override {
        const double clock = regs.fpga[kRegClock] == kClockFast   ? kClockFastUs
                             : regs.fpga[kRegClock] == kClockSlow ? kClockSlowUs
                                                                  : 0;
        return double(regs.fpgaValue(kRegVmax, 4)) * regs.fpgaValue(kRegHmax, 4) * clock;
    }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        const bool wide = regs.fpga[kRegDepth] == 1 && regs.sensorByte(kBank, kSensorDepth) == kDepth12;
        l.depth = wide ? 16 : 8;
        l.significantBits = wide ? kSignificantBits : 8;
        l.cols = kCols;
        l.leadRows = kLeadRows;
        l.leadCols = kLeadCols;
        if (regs.fpga[kRegMode] == 1) {
            l.rows = kSingleRows;
            return l;
        }
        const uint32_t margin = regs.sensorValue(kBank, kSensorCropMargin, 2);
        l.rows = 2 * margin < kReadRows ? kReadRows - 2 * margin + kLeadRows : 0;
        l.originY = regs.sensorValue(kBank, kSensorCropStart, 2);
        return l;
    }

    bool fpgaTimed() const override { return true; }
    bool pulseArmsShot() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, kDdrUnit, 2}; }
};

}  // namespace

std::shared_ptr<Usb3Camera> makeK97Camera(uint32_t typeCode) {
    if (typeCode != 4044 && typeCode != 4045) return nullptr;
    Usb3CameraConfig config;
    config.productId = kProduct;
    config.colour = typeCode == 4045 ? 1 : 0;
    config.cooler = true;
    config.filterWheel = true;
    config.family = std::make_shared<const K97Family>();
    return Usb3Camera::make(std::move(config));
}

}  // namespace sim

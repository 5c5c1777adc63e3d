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

constexpr double kK97ClockFastUs = 0.02, kK97ClockSlowUs = 0.04;
constexpr uint32_t kK97SignificantBits = 12;
constexpr uint16_t kK97Product = 0xC184;

class K97Family : public Usb3Family {
public:
    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length >= 1) regs.setSensor(setup.value, setup.index, data[0]);
    }

    bool running(const Usb3Registers& regs) const override {
        const Usb3FrameLayout l = layout(regs);
        const bool gateOpen =
            regs.fpga[k97wire::kRegMode] == 1 || regs.sensorByte(k97wire::kBank, k97wire::kSensorGate) == 0;
        return gateOpen && l.rows > l.leadRows && framePeriodUs(regs) > 0;
    }

    double framePeriodUs(const Usb3Registers& regs) const override {
        const double clock = regs.fpga[k97wire::kRegClock] == k97wire::kClockFast   ? kK97ClockFastUs
                             : regs.fpga[k97wire::kRegClock] == k97wire::kClockSlow ? kK97ClockSlowUs
                                                                                    : 0;
        return double(regs.fpgaValue(kRegVmax, 4)) * regs.fpgaValue(kRegHmax, 4) * clock;
    }

    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        const bool wide = regs.fpga[k97wire::kRegDepth] == 1 &&
                          regs.sensorByte(k97wire::kBank, k97wire::kSensorDepth) == k97wire::kDepth12;
        l.depth = wide ? 16 : 8;
        l.significantBits = wide ? kK97SignificantBits : 8;
        l.cols = k97wire::kCols;
        l.leadRows = k97wire::kLeadRows;
        l.leadCols = k97wire::kLeadCols;
        if (regs.fpga[k97wire::kRegMode] == 1) {
            l.rows = k97wire::kSingleRows;
            return l;
        }
        const uint32_t margin = regs.sensorValue(k97wire::kBank, k97wire::kSensorCropMargin, 2);
        l.rows = 2 * margin < k97wire::kReadRows ? k97wire::kReadRows - 2 * margin + k97wire::kLeadRows : 0;
        l.originY = regs.sensorValue(k97wire::kBank, k97wire::kSensorCropStart, 2);
        return l;
    }

    bool fpgaTimed() const override { return true; }
    bool pulseArmsShot() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, k97wire::kDdrUnit, 2}; }
};

}  // namespace

std::shared_ptr<Usb3Camera> makeK97Camera(uint32_t typeCode) {
    if (typeCode != 4044 && typeCode != 4045) return nullptr;
    Usb3CameraConfig config;
    config.productId = kK97Product;
    config.colour = typeCode == 4045 ? 1 : 0;
    config.cooler = true;
    config.filterWheel = true;
    config.family = std::make_shared<const K97Family>();
    return Usb3Camera::make(std::move(config));
}

}  // namespace sim

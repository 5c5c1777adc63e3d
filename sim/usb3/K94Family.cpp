// The 4656 x 3522 sensor whose registers hold 16 bits: each 0xB8 write
// carries two data bytes, low first, kept by (wValue, address). The FPGA
// times it (VMAX 22..25 x HMAX 26..29 clocks; register 11: 0 -> 0.02 us,
// 1 -> 0.04 us), the sensor exposing from its shutter line (register 87) on,
// and its output only runs while FPGA register 142 enables it.
// Every frame is 4720 samples wide and sensor register 280 rows high; the
// image starts 12 rows down, at column 56 in live mode and 60 in single
// mode, its first row at sensor row (register 476) - 34. Samples are 16-bit
// with 12 significant bits when FPGA register 2 is 1. Single shots leave two
// records in the DDR memory.
#include <algorithm>

#include "sim/usb3/SensorFamilies.h"

namespace sim {
namespace {

constexpr uint32_t kColumns = 4720;
constexpr uint16_t kRegLines = 280;
constexpr uint16_t kRegFirstLine = 476;
constexpr uint16_t kRegShutter = 87;
constexpr uint32_t kLinesAboveImage = 34;
constexpr uint32_t kK94LeadRows = 12;
constexpr uint32_t kLiveLeadCols = 56;
constexpr uint32_t kSingleLeadCols = 60;
constexpr uint16_t kFpgaOutputEnable = 142;
constexpr double kFastClockUs = 0.02;
constexpr double kSlowClockUs = 0.04;
constexpr uint32_t kK94SignificantBits = 12;

class K94Family : public Usb3Family {
public:
    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override {
        if (setup.length < 2) return;
        regs.sensorWords[uint32_t(setup.value) << 16 | setup.index] = static_cast<uint16_t>(data[0] | data[1] << 8);
    }
    bool running(const Usb3Registers& regs) const override {
        const Usb3FrameLayout l = layout(regs);
        return regs.fpga[kFpgaOutputEnable] == 1 && l.rows > l.leadRows && framePeriodUs(regs) > 0;
    }
    double framePeriodUs(const Usb3Registers& regs) const override {
        return double(regs.fpgaValue(kRegVmax, 4)) * regs.fpgaValue(kRegHmax, 4) * clockUs(regs);
    }
    // From the shutter line (sensor register 87) to the frame's end.
    double exposureUs(const Usb3Registers& regs) const override {
        const uint32_t vmax = regs.fpgaValue(kRegVmax, 4);
        const uint32_t lines = vmax - std::min<uint32_t>(regs.sensorWord(0, kRegShutter), vmax);
        return double(lines) * regs.fpgaValue(kRegHmax, 4) * clockUs(regs);
    }
    Usb3FrameLayout layout(const Usb3Registers& regs) const override {
        Usb3FrameLayout l;
        l.cols = kColumns;
        l.rows = regs.sensorWord(0, kRegLines);
        l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
        l.significantBits = l.depth == 16 ? kK94SignificantBits : 8;
        l.leadRows = kK94LeadRows;
        l.leadCols = regs.fpga[kRegMode] == 1 ? kSingleLeadCols : kLiveLeadCols;
        const uint32_t first = regs.sensorWord(0, kRegFirstLine);
        l.originY = first > kLinesAboveImage ? first - kLinesAboveImage : 0;
        return l;
    }
    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return {true, 2048, 2}; }

private:
    static double clockUs(const Usb3Registers& regs) { return regs.fpga[kRegClock] == 1 ? kSlowClockUs : kFastClockUs; }
};

}  // namespace

std::shared_ptr<const Usb3Family> k94Family() {
    static const auto family = std::make_shared<const K94Family>();
    return family;
}

}  // namespace sim

#include "sim/usb3/FpgaWindowFamily.h"

namespace sim {
namespace {

constexpr uint16_t kRegRowUnits = 47;
constexpr uint32_t kRowUnitBytes = 16;

}  // namespace

// The sensor's own registers are kept; they do not shape the frame.
void FpgaWindowFamily::sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const {
    if (setup.length >= 1) regs.setSensor(setup.value, setup.index, data[0]);
}

bool FpgaWindowFamily::running(const Usb3Registers& regs) const {
    const Usb3FrameLayout l = layout(regs);
    return l.cols > 0 && l.rows > 0 && framePeriodUs(regs) > 0;
}

double FpgaWindowFamily::framePeriodUs(const Usb3Registers& regs) const {
    return double(regs.fpgaValue(kRegVmax, 4)) * regs.fpgaValue(kRegHmax, 4) * settings_.clockUs;
}

Usb3FrameLayout FpgaWindowFamily::layout(const Usb3Registers& regs) const {
    Usb3FrameLayout l;
    l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
    l.significantBits = l.depth == 16 ? settings_.significantBits : 8;
    l.cols = regs.fpgaValue(kRegRowUnits, 2) * kRowUnitBytes / (l.depth / 8);
    l.rows = regs.fpgaValue(kRegRows, 2);
    return l;
}

}  // namespace sim

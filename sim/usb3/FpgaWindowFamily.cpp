#include "sim/usb3/FpgaWindowFamily.h"

namespace sim {
namespace {

constexpr uint16_t kRegDepth = 2;
constexpr uint16_t kRegRows = 45;
constexpr uint16_t kRegRowUnits = 47;
constexpr uint16_t kRegVmax = 22;
constexpr uint16_t kRegHmax = 26;
constexpr uint32_t kRowUnitBytes = 16;

uint32_t word(const Usb3Registers& regs, uint16_t first, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | regs.fpga[first + i];
    return v;
}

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
    return double(word(regs, kRegVmax, 4)) * word(regs, kRegHmax, 4) * settings_.clockUs;
}

Usb3FrameLayout FpgaWindowFamily::layout(const Usb3Registers& regs) const {
    Usb3FrameLayout l;
    l.depth = regs.fpga[kRegDepth] == 1 ? 16 : 8;
    l.significantBits = l.depth == 16 ? settings_.significantBits : 8;
    l.cols = word(regs, kRegRowUnits, 2) * kRowUnitBytes / (l.depth / 8);
    l.rows = word(regs, kRegRows, 2);
    return l;
}

}  // namespace sim

// A simulated camera family whose FPGA times the sensor and frames the
// window the host programmed: rows in FPGA registers 45/46 and the row
// length in 16-byte units in 47/48 (high bytes first), the sample depth from
// register 2 (1 = 16-bit, else 8), the frame period VMAX (22..25) x HMAX
// (26..29) clock counts. Frames start at sensor position (0, 0). Single
// shots are buffered in DDR memory by the settings given.
#pragma once

#include "sim/usb3/Usb3Family.h"

namespace sim {

struct FpgaWindowSettings {
    double clockUs = 1.0 / 75;     // microseconds per HMAX count
    uint32_t significantBits = 16; // of a 16-bit sample
    Usb3DdrSettings ddr{true, 2048, 1};
};

class FpgaWindowFamily : public Usb3Family {
public:
    explicit FpgaWindowFamily(FpgaWindowSettings settings) : settings_(settings) {}

    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override;
    bool running(const Usb3Registers& regs) const override;
    double framePeriodUs(const Usb3Registers& regs) const override;
    Usb3FrameLayout layout(const Usb3Registers& regs) const override;
    bool fpgaTimed() const override { return true; }
    Usb3DdrSettings ddr() const override { return settings_.ddr; }

private:
    const FpgaWindowSettings settings_;
};

}  // namespace sim

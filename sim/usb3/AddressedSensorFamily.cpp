#include "sim/usb3/AddressedSensorFamily.h"

#include <algorithm>

namespace sim {

// Whatever the wValue (the firmware takes the address from wIndex), every
// write but the standby switch lands in the one register space.
void AddressedSensorFamily::sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const {
    if (setup.length < 1) return;
    if (setup.value == kStandbyValue && setup.index == timing_.standbyRegister) {
        regs.standby = data[0] != 0;
        return;
    }
    regs.setSensor(0, setup.index, data[0]);
}

bool AddressedSensorFamily::running(const Usb3Registers& regs) const {
    const Usb3FrameLayout l = layout(regs);
    return l.cols > l.leadCols && l.rows > l.leadRows && framePeriodUs(regs) > 0;
}

AddressedSensorFamily::FrameLines AddressedSensorFamily::frameLines(const Usb3Registers& regs) const {
    return {double(reg(regs, timing_.vmaxRegister, 3) & kVmaxMask), double(reg(regs, timing_.hmaxRegister, 2)),
            clockUs(regs)};
}

double AddressedSensorFamily::framePeriodUs(const Usb3Registers& regs) const {
    const FrameLines f = frameLines(regs);
    return f.vmax * f.hmax * f.clockUs * framesPerExposure(regs);
}

// The lines from the shutter line to the frame's end (none from a shutter
// line past it).
double AddressedSensorFamily::exposureUs(const Usb3Registers& regs) const {
    const FrameLines f = frameLines(regs);
    const double shs = std::min(double(reg(regs, timing_.shsRegister, 3)), f.vmax);
    return (f.vmax - shs) * f.hmax * f.clockUs * framesPerExposure(regs);
}

Usb3FrameLayout AddressedSensorFamily::frame(const Usb3Registers& regs, uint32_t cols, uint32_t rows,
                                             uint32_t leadCols, uint32_t leadRows, uint32_t originX,
                                             uint32_t originY) const {
    Usb3FrameLayout l;
    l.cols = cols;
    l.rows = rows;
    l.depth = wireDepth(regs);
    l.significantBits = l.depth == 16 ? timing_.significantBits : 8;
    l.leadCols = leadCols;
    l.leadRows = leadRows;
    l.originX = originX;
    l.originY = originY;
    return l;
}

}  // namespace sim

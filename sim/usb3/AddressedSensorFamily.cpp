#include "sim/usb3/AddressedSensorFamily.h"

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

double AddressedSensorFamily::framePeriodUs(const Usb3Registers& regs) const {
    const uint32_t vmax = reg(regs, timing_.vmaxRegister, 3) & kVmaxMask;
    const uint32_t hmax = reg(regs, timing_.hmaxRegister, 2);
    return double(vmax) * hmax * clockUs(regs) * framesPerExposure(regs);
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

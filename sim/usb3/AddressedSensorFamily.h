// The simulated sensor families whose registers have 16-bit addresses: the
// host writes them with request 0xB8 and the address in wIndex (wValue 0,
// or 0x81 for the standby switch and a few others); the frame lasts VMAX
// lines of HMAX sensor clocks, of which the sensor exposes those from its
// shutter line (SHS) on. Each family adds its clock, its window registers
// and how the raw frame is laid out around the window.
#pragma once

#include <cstdint>

#include "sim/usb3/Usb3Family.h"

namespace sim {

struct SensorTiming {
    uint16_t standbyRegister;  // wValue 0x81 at this address: 1 sleeps, 0 wakes
    uint16_t vmaxRegister;     // three bytes, low first; 20 bits used
    uint16_t hmaxRegister;     // two bytes, low first
    uint16_t shsRegister;      // three bytes, low first
    double clockUs;            // microseconds per sensor clock
    uint32_t significantBits;  // of a 16-bit sample
};

class AddressedSensorFamily : public Usb3Family {
public:
    explicit AddressedSensorFamily(const SensorTiming& timing) : timing_(timing) {}

    void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const override;
    bool running(const Usb3Registers& regs) const override;
    double framePeriodUs(const Usb3Registers& regs) const override;
    double exposureUs(const Usb3Registers& regs) const override;

protected:
    // What times a frame: VMAX lines of HMAX clocks of `clockUs`.
    struct FrameLines {
        double vmax, hmax, clockUs;
    };
    // The sensor's own timing registers; a family whose FPGA times the
    // sensor reads the FPGA's.
    virtual FrameLines frameLines(const Usb3Registers& regs) const;
    // `bytes` registers from `first`, low byte first.
    static uint32_t reg(const Usb3Registers& regs, uint16_t first, int bytes) {
        return regs.sensorValue(0, first, bytes);
    }
    virtual double clockUs(const Usb3Registers&) const { return timing_.clockUs; }
    // Sensor frames the firmware adds up into one delivered frame.
    virtual uint32_t framesPerExposure(const Usb3Registers&) const { return 1; }
    // Bits per sample on the wire (the depth flag of request 0xD1).
    virtual uint32_t wireDepth(const Usb3Registers& regs) const { return regs.depthFlag == 1 ? 16 : 8; }
    // A frame of cols x rows samples whose image starts at (leadCols,
    // leadRows) with sensor position (originX, originY).
    Usb3FrameLayout frame(const Usb3Registers& regs, uint32_t cols, uint32_t rows, uint32_t leadCols,
                          uint32_t leadRows, uint32_t originX, uint32_t originY) const;

private:
    const SensorTiming timing_;
};

}  // namespace sim

// What one sensor family of simulated USB3 cameras decodes and derives: how
// its sensor writes (request 0xB8) land in the registers, when the sensor
// makes frames, the frame period, and the raw frame's layout, all from the
// registers the host wrote. The camera (sim/Usb3Camera.h) does the rest:
// requests, stream framing, pixels, cooler, filter wheel, GPS header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/bus/UsbFunction.h"
#include "sim/usb3/Usb3Registers.h"

namespace sim {

struct Usb3FrameLayout {
    uint32_t cols = 0;             // samples per raw row
    uint32_t rows = 0;             // raw rows, lead rows included
    uint32_t depth = 8;            // bits per sample on the wire: 8 or 16
    uint32_t significantBits = 8;  // of a 16-bit sample, aligned to its top bit
    uint32_t leadRows = 0;         // rows before the first image row (zero, or the GPS header)
    uint32_t leadCols = 0;         // zero columns before the first image column of each row
    uint32_t originX = 0;          // sensor position of the first image sample
    uint32_t originY = 0;
    // The GPS header at this byte of the frame (besides a camera configured
    // with GPS, whose header covers the lead rows).
    bool gps = false;
    uint32_t gpsOffset = 0;
    bool counterHead = false;  // the 32-bit frame counter, big-endian, over bytes 0..3
};

// The DDR memory of a camera that buffers its single shots there.
struct Usb3DdrSettings {
    bool present = false;
    uint32_t unit = 2048;         // bytes per count of the DDR level
    uint32_t framesPerShot = 1;   // records a single shot leaves in the DDR
    uint32_t leadBytes = 0;       // zero bytes between the marker's block and the frame
};

class Usb3Family {
public:
    static constexpr uint32_t kLargest3ByteLevel = 0xFFFFFF;
    // The FPGA registers (request 0xB9) the families share: sample depth
    // (1 = 16-bit), clock, VMAX and HMAX (four bytes each, high first),
    // single mode, rows (two bytes), long exposure and its sleep frames.
    static constexpr uint16_t kRegDepth = 2, kRegClock = 11, kRegVmax = 22, kRegHmax = 26, kRegMode = 36,
                              kRegRows = 45, kRegLong = 54, kRegSleepFrames = 56;
    // A long exposure lasts at least this many frame periods: the FPGA
    // takes a smaller count of sleep frames as this one.
    static constexpr uint32_t kFewestSleepFrames = 2;
    // A sensor write with this wValue switches standby; a three-byte VMAX
    // uses the bits of kVmaxMask.
    static constexpr uint16_t kStandbyValue = 0x81;
    static constexpr uint32_t kVmaxMask = 0xFFFFF;

    virtual ~Usb3Family() = default;
    // The frame periods an exposure lasts: the sleep frames while 54 marks
    // it long, at least the FPGA's fewest; else one.
    static uint32_t exposureFrames(const Usb3Registers& regs) {
        if (regs.fpga[kRegLong] != 1) return 1;
        const uint32_t sleeps = regs.fpgaValue(kRegSleepFrames, 2);
        return sleeps > kFewestSleepFrames ? sleeps : kFewestSleepFrames;
    }
    // A sensor register write (request 0xB8) into the registers.
    virtual void sensorWrite(Usb3Registers& regs, const SetupPacket& setup, const uint8_t* data) const = 0;
    // A burst of consecutive sensor registers (request 0xBA); ignored by default.
    virtual void sensorBurst(Usb3Registers&, const SetupPacket&, const uint8_t*) const {}
    // True while the sensor makes frames (besides standby).
    virtual bool running(const Usb3Registers& regs) const = 0;
    // Platform microseconds from one frame's start to the next.
    virtual double framePeriodUs(const Usb3Registers& regs) const = 0;
    // Platform microseconds of it the sensor exposes: all of it, unless the
    // family models a shutter line.
    virtual double exposureUs(const Usb3Registers& regs) const { return framePeriodUs(regs); }
    virtual Usb3FrameLayout layout(const Usb3Registers& regs) const = 0;
    // The FPGA times the sensor: frames come only while the FPGA runs
    // (register 35), streaming in live mode (36 = 0), one shot per run start
    // in single mode (36 = 1). The run and DDR model is in Usb3Camera.h.
    virtual bool fpgaTimed() const { return false; }
    // In single mode a pulse of FPGA register 1 while the run is on (which
    // empties the DDR) arms the next shot, as a run start does.
    virtual bool pulseArmsShot() const { return false; }
    // A family whose firmware takes command blocks on request 0xD1 (in place
    // of the depth flag) keeps them in regs.commands.
    virtual bool takesCommandBlocks() const { return false; }
    // The start request (0xD0, byte 1) begins the stream afresh: what the
    // camera has not sent is dropped and a new frame begins.
    virtual bool startRestartsFrame() const { return false; }
    // A family that sends its samples in another order than the picture's
    // says where arrival sample s of a frame lies: (column, row) of the raw
    // frame. A family without lead rows or columns only.
    virtual bool interleaved() const { return false; }
    virtual void samplePlace(const Usb3FrameLayout&, uint32_t /*s*/, uint32_t* /*col*/, uint32_t* /*row*/) const {}
    // Samples that many further on lie that many further on in the raw
    // frame (a whole number of rows; SamplePlaces.h), or 0.
    virtual uint32_t placePeriod(const Usb3FrameLayout&) const { return 0; }
    virtual Usb3DdrSettings ddr() const { return {}; }
    // Stopping the FPGA's run while streaming resets its output: runs not
    // yet sent are gone.
    virtual bool runStopClearsOutput() const { return false; }
    // A family whose stream does not wait for the run: every write of 0 to
    // FPGA 35 while streaming resets the output, the runs not yet sent gone
    // and the frame in progress begun again.
    virtual bool runStopRestartsStream() const { return false; }

    // The mode, DDR and run state of an FPGA-timed family: FPGA 36 = 1 single
    // mode, 30 = 1 DDR buffering, 35 = 1 running, a rising 35 takes the shot.
    virtual bool singleMode(const Usb3Registers& regs) const { return regs.fpga[36] == 1; }
    virtual bool ddrBuffering(const Usb3Registers& regs) const { return regs.fpga[30] == 1; }
    virtual bool runOn(const Usb3Registers& regs) const { return regs.fpga[35] == 1; }
    virtual bool shotOnRunStart() const { return true; }
    // A rising FPGA 35 starts the frame counter again at 0.
    virtual bool runStartRestartsCounter() const { return false; }
    // An FPGA register write (after it landed in `regs`) that takes a single
    // shot as a start command does.
    virtual bool fpgaTakesShot(const Usb3Registers& /*regs*/, uint16_t /*reg*/, uint8_t /*before*/,
                               uint8_t /*now*/) const {
        return false;
    }
    // A firmware command block (request 0xD1 of a family that takes them),
    // kept as the last of its kind; true when it starts a single shot.
    virtual bool commandBlock(Usb3Registers& regs, const uint8_t* data, size_t n) const {
        if (n > 0) regs.commands[data[0]].assign(data, data + n);
        return false;
    }
    // The DDR level as a read of `length` bytes (at least 3) answers it:
    // three bytes, most significant first, held at their largest value.
    virtual void putDdrLevel(uint32_t held, uint8_t* data, size_t) const {
        const uint32_t level = held < kLargest3ByteLevel ? held : kLargest3ByteLevel;
        data[0] = static_cast<uint8_t>(level >> 16);
        data[1] = static_cast<uint8_t>(level >> 8);
        data[2] = static_cast<uint8_t>(level);
    }
};

}  // namespace sim

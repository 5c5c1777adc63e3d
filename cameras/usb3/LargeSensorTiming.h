// What the large-sensor USB3 bases share about their sensor and its timing:
// where a sensor quantity sits in the sensor and in the FPGA's mirror of it,
// and the exposure arithmetic in lines (shutter line) and whole frame periods
// (sleep frames). Each class passes its own constants and layout.
#pragma once

#include <cstdint>

// The sensor's bank (wValue of its writes) and its mode and standby registers.
constexpr uint16_t SENSOR_BANK = 2;
constexpr uint16_t SENSOR_MODE = 0, SENSOR_STANDBY = 1;

// One sensor quantity: its sensor registers (request 0xB8) and the FPGA
// register of its first mirror pair (sensor register, value byte).
struct SensorMirrorSlot {
    uint16_t sensorReg;  // the low byte; a 16-bit quantity's high byte goes to sensorReg + 1
    uint8_t bytes;       // 1 or 2
    uint16_t mirrorReg;  // FPGA register of the first pair (160..199)
    uint16_t wValue = SENSOR_BANK;  // of the sensor writes
};

struct LargeSensorExposure {
    int32_t shr;           // shutter line: vmax minus the exposure in lines
    uint32_t sleepframes;  // whole frame periods in the exposure (not yet raised)
    bool isLong;           // the FPGA lets frame periods pass instead of the shutter line
};

// A long exposure waits at least this many frame periods; the FPGA counts
// at most this many (registers 56/57).
constexpr uint32_t LONG_EXPOSURE_MIN_SLEEPFRAMES = 2;
constexpr uint32_t LONG_EXPOSURE_MAX_SLEEPFRAMES = 0xFFFF;

// For an exposure of `microseconds`: the line is hmax x pllratio us. Long
// when the shutter line falls below the class's lower bound or beyond vmax.
LargeSensorExposure ComputeLargeSensorExposure(double microseconds, uint32_t vmax, uint32_t hmax, double pllratio,
                                               int32_t lowerBound);

// The frame to program for an exposure of `microseconds`. A long exposure
// lasts whole frame periods, so periods of the shortest frame (vmaxRef
// lines) would cut it to a whole number of them, at least two: an exposure
// that fits the frame moves the shutter line; one of less than two frames
// stretches a single frame to it, the shutter line at the lower bound; a
// longer one stretches the frame so that whole periods of it last the
// exposure.
struct LargeSensorFrame {
    bool isLong;
    int32_t shr;           // short: the shutter line (vmax minus the exposure in lines)
    uint32_t sleepframes;  // 1 for a short exposure
    uint32_t vmax;         // frame length in lines, at least vmaxRef
};
LargeSensorFrame FrameForExposure(double microseconds, uint32_t vmaxRef, uint32_t hmax, double pllratio,
                                  int32_t lowerBound);

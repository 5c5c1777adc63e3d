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

// A long exposure waits at least this many frame periods.
constexpr uint32_t LONG_EXPOSURE_MIN_SLEEPFRAMES = 2;

// For an exposure of `microseconds`: the line is hmax x pllratio us. Long
// when the shutter line falls below the class's lower bound or beyond vmax.
LargeSensorExposure ComputeLargeSensorExposure(double microseconds, uint32_t vmax, uint32_t hmax, double pllratio,
                                               int32_t lowerBound);

// The frame length (lines, at least vmax) at which `frames` whole frame
// periods last `microseconds`: whole periods of the shortest frame fall
// short of a long exposure by up to one period.
uint32_t LongExposureVmax(double microseconds, uint32_t frames, uint32_t vmax, uint32_t hmax, double pllratio);

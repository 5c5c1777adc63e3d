// The 1280 x 960 sensor of 3.75 um pixels as both its bases (the uncooled
// sensor-timed ZRVG3K25BASE and the cooled FPGA-timed ZRVG3K25COOLBASE)
// drive it: the readout window, black level and gain.
#pragma once

#include <cstdint>

#include "cameras/usb3/SensorTiming.h"

class ZRVG3BASE;

namespace k25sensor {

// In 16-bit mode the camera sends 12 significant bits per sample.
constexpr uint32_t WIDE_SAMPLE_BITS = 12;

// Microseconds per sensor clock; both bases stretch the line of a long
// exposure, which ends the exposure range.
constexpr double CLOCK_US = 0.00625;
constexpr double LONGEST_EXPOSURE_US = sensortiming::LongestStretchedExposureUs(CLOCK_US);

// The shortest line of the long exposure.
inline int32_t LongLineMin(bool superspeed, uint32_t bits) {
    if (bits == 8) return superspeed ? 1125 : 4900;
    return superspeed ? 2250 : 9400;
}

// A region request (binned pixels): refused past 1312 x 994 or off the
// sensor once binned; a repeat of the last request (region, depth and
// binning alike) keeps the window as it is; else the window around it
// (live) or the whole sensor (single), logged under `name`.
uint32_t SetResolution(ZRVG3BASE& camera, void* handle, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                       uint32_t ysize, uint32_t& hmaxRef, uint32_t& vmaxRef);

// Black level (0x300A/0x300B) and gain (0x3009 conversion, 0x3014/0x3015),
// wValue 0. A gain beyond the control range is read at its end (the stored
// gain keeps the caller's value): the 73-entry table ends there.
void WriteBlackLevelAndGain(ZRVG3BASE& camera, void* handle);

}  // namespace k25sensor

// The read-outs of the 1280 x 960 sensor by output size: the smallest that
// holds the region is read, its window start following the region up to
// where the window still fits the sensor. Window registers count from the
// sensor's fourth column and row.
#pragma once

#include <cstdint>

namespace usb2 {

constexpr uint32_t SENSOR_W = 1280, SENSOR_H = 960;  // the whole sensor

struct Readout {
    uint32_t width, height, maxx, maxy;
    uint16_t pll;  // 0x3030
    double ratio;  // of the pixel clock
    uint16_t frameLength, yEnd, xEnd;
    uint32_t pllIndex;  // the speed index of the same multiplier
};

inline constexpr Readout READOUTS[] = {
    {320, 240, 960, 720, 65, 65.0 / 42, 266, 243, 323, 1},  {640, 480, 640, 480, 65, 65.0 / 42, 506, 483, 643, 1},
    {800, 600, 480, 360, 57, 57.0 / 42, 626, 603, 803, 2},  {1024, 768, 256, 192, 42, 1.0, 795, 771, 1027, 0},
    {1280, 960, 0, 0, 42, 1.0, 990, 963, 1283, 0},
};
inline constexpr const Readout& FULL_READOUT = READOUTS[4];

// The smallest read-out holding w x h (the full one when none does).
inline const Readout& ChooseReadout(uint32_t w, uint32_t h) {
    for (const Readout& r : READOUTS) {
        if (w <= r.width && h <= r.height) return r;
    }
    return FULL_READOUT;
}

}  // namespace usb2

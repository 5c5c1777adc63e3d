// The 3056 x 2048 sensor of 2.4 um pixels as both its bases (the uncooled
// sensor-timed ZRVG3K80BASE and the cooled FPGA-timed ZRVG3K80COOLBASE)
// drive it: the readout window and the gain registers.
#pragma once

#include <cstdint>

class ZRVG3BASE;

namespace k80sensor {

// In 16-bit mode the camera sends 14 significant bits per sample.
constexpr uint32_t WIDE_SAMPLE_BITS = 14;

// A region request (binned pixels): refused unless it lies on the sensor
// once binned; else the window around it (live) or the whole sensor
// (single), with the line and frame bases of the window, logged under `name`.
uint32_t SetResolution(ZRVG3BASE& camera, void* handle, const char* name, uint32_t x, uint32_t y, uint32_t xsize,
                       uint32_t ysize, uint32_t& hmaxRef, uint32_t& vmaxRef);

// The gain mode (0x301B) and code (0x301F/0x3020) for camgain and lpmode. A
// gain beyond the control range is read at its end (the stored gain keeps
// the caller's value): the tables end there.
void WriteGain(ZRVG3BASE& camera, void* handle);

}  // namespace k80sensor

// Coordinate-encoded frames as a simulated camera sends them: in picture
// order, or in a family's arrival order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sim/usb3/Usb3Family.h"

namespace sim {

// Where arrival sample s lies in the raw frame: (column, row).
using SamplePlaceFn = std::function<void(uint32_t s, uint32_t* col, uint32_t* row)>;

// The frame's samples row by row (8-bit, or big-endian 16-bit), cut at
// `limit` bytes; lead rows and columns are zeros.
void writeFrame(const Usb3FrameLayout& layout, uint32_t frame, uint8_t* out, size_t limit);

// The frame's samples in arrival order, cut at `limit` bytes. Where the
// order repeats every `period` samples a whole number of rows further on
// (the place of s + period is period / cols rows below that of s), one
// period's places are worked out and reused; 0 places every sample anew.
void writeInterleaved(const Usb3FrameLayout& layout, uint32_t period, const SamplePlaceFn& place, uint32_t frame,
                      uint8_t* out, size_t limit);

}  // namespace sim

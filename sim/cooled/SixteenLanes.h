// The 4096 x 2048 HDR camera's sensor order: each block of 4096 samples (a
// row at 4096 columns, a row pair at 2048) goes out in 256 groups of 16,
// sample j of group k from lane j; lanes 8..15 carry the block's first
// half, lanes 0..7 its second, each lane 256 consecutive samples.
#pragma once

#include <cstdint>

#include "sim/usb3/Usb3Family.h"

namespace sim {

void sixteenLanePlace(const Usb3FrameLayout& layout, uint32_t s, uint32_t* col, uint32_t* row);

}  // namespace sim

// The 7936-column camera's sensor order: each row goes out as 992 groups of
// 8 samples, sample j of group k from lane L with P[L] = j, where P = (4, 7,
// 3, 2, 5, 6, 1, 0); lane L holds columns L * 992 .. L * 992 + 991.
#pragma once

#include <cstdint>

#include "sim/usb3/Usb3Family.h"

namespace sim {

void permutedLanePlace(const Usb3FrameLayout& layout, uint32_t s, uint32_t* col, uint32_t* row);

}  // namespace sim

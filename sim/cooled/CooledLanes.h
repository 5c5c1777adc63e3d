// The orders in which the large cooled sensors send their samples, as the
// place (column, row) in the raw frame of arrival sample s.
#pragma once

#include <cstdint>

#include "sim/usb3/Usb3Family.h"

namespace sim {

enum class LaneOrder : uint8_t {
    None,
    // Each pair of 2112-sample rows as 528 groups of 8: sample j of group n
    // belongs to lane j, lanes 0, 2, 4, 6 making the first row, 1, 3, 5, 7
    // the second, each lane 528 columns wide.
    RowPairs,
    // Each row of 512 x L samples as 512 groups of L (L = width / 512):
    // sample j of group n belongs to column 512 j + n.
    Lanes512,
    // Rows 2k + 1 and 2k + 2 exchanged while 2k + 2 < rows; row 0 and an
    // unpaired last row in place.
    RowPairSwap,
    // Blocks of 4096 samples in 16 lanes (SixteenLanes.h).
    Lanes16,
    // Rows of 8 lanes of 992 samples in a permuted order (PermutedLanes.h).
    Lanes8Permuted,
};

void lanePlace(LaneOrder order, const Usb3FrameLayout& layout, uint32_t s, uint32_t* col, uint32_t* row);
// Samples after which the order repeats a whole number of rows further on,
// or 0 where it does not (the row swap spares row 0 and a last odd row;
// the 4096-sample blocks cross rows).
uint32_t lanePeriod(LaneOrder order, const Usb3FrameLayout& layout);

}  // namespace sim

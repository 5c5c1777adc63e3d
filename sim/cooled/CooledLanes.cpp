#include "sim/cooled/CooledLanes.h"

#include "sim/cooled/PermutedLanes.h"
#include "sim/cooled/SixteenLanes.h"

namespace sim {
namespace {

constexpr uint32_t kPairLanes = 8, kPairGroups = 528;
constexpr uint32_t kLaneWidth = 512;

}  // namespace

void lanePlace(LaneOrder order, const Usb3FrameLayout& l, uint32_t s, uint32_t* col, uint32_t* row) {
    const uint32_t width = l.cols != 0 ? l.cols : 1;
    *col = s % width;
    *row = s / width;
    switch (order) {
        case LaneOrder::None: return;
        case LaneOrder::RowPairs: {
            const uint32_t pairSamples = 2 * width;
            const uint32_t t = s % pairSamples, n = t / kPairLanes, j = t % kPairLanes;
            const uint32_t out = (j % 2) * width + (j / 2) * kPairGroups + n;
            *col = out % width;
            *row = 2 * (s / pairSamples) + out / width;
            return;
        }
        case LaneOrder::RowPairSwap: {
            const uint32_t r = *row;
            if (r % 2 == 1 && r + 1 < l.rows) *row = r + 1;
            if (r != 0 && r % 2 == 0) *row = r - 1;
            return;
        }
        case LaneOrder::Lanes512: {
            const uint32_t lanes = width / kLaneWidth != 0 ? width / kLaneWidth : 1;
            const uint32_t t = s % width;
            *col = (t % lanes) * kLaneWidth + t / lanes;
            return;
        }
        case LaneOrder::Lanes16: sixteenLanePlace(l, s, col, row); return;
        case LaneOrder::Lanes8Permuted: permutedLanePlace(l, s, col, row); return;
    }
}

uint32_t lanePeriod(LaneOrder order, const Usb3FrameLayout& l) {
    switch (order) {
        case LaneOrder::None:
        case LaneOrder::Lanes512:
        case LaneOrder::Lanes8Permuted: return l.cols;
        case LaneOrder::RowPairs: return 2 * l.cols;
        case LaneOrder::RowPairSwap:
        case LaneOrder::Lanes16: return 0;
    }
    return 0;
}

}  // namespace sim

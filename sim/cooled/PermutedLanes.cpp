#include "sim/cooled/PermutedLanes.h"

namespace sim {
namespace {

constexpr uint32_t kLanes = 8, kPermutedLaneWidth = 992;
// The lane each position of a group comes from (the inverse of P).
constexpr uint32_t kLaneOfPosition[kLanes] = {7, 6, 3, 2, 0, 4, 5, 1};

}  // namespace

void permutedLanePlace(const Usb3FrameLayout& l, uint32_t s, uint32_t* col, uint32_t* row) {
    const uint32_t width = l.cols != 0 ? l.cols : 1;
    *row = s / width;
    const uint32_t t = s % width;
    *col = t < kLanes * kPermutedLaneWidth ? kLaneOfPosition[t % kLanes] * kPermutedLaneWidth + t / kLanes : t;
}

}  // namespace sim

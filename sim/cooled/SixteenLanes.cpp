#include "sim/cooled/SixteenLanes.h"

namespace sim {
namespace {

constexpr uint32_t kBlock = 4096, kLane = 256, kGroup = 16, kHalfGroup = 8, kHalf = 2048;

}  // namespace

void sixteenLanePlace(const Usb3FrameLayout& l, uint32_t s, uint32_t* col, uint32_t* row) {
    const uint32_t width = l.cols != 0 ? l.cols : 1;
    const uint32_t t = s % kBlock, k = t / kGroup, j = t % kGroup;
    const uint32_t place = j >= kHalfGroup ? (j - kHalfGroup) * kLane + k : kHalf + j * kLane + k;
    const uint64_t at = uint64_t(s - t) + place;
    *col = static_cast<uint32_t>(at % width);
    *row = static_cast<uint32_t>(at / width);
}

}  // namespace sim

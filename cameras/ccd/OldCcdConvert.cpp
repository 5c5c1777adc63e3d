#include <algorithm>

#include "cameras/ccd/OldCcdKit.h"

namespace oldccd {
namespace {

void putLittle(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The image moves down by `skip` samples: the target lies before the source,
// so one forward pass swaps and moves without a second buffer.
void SwapSkipMove(uint8_t* data, uint32_t samples, uint32_t skip) {
    const uint8_t* from = data + size_t(skip) * 2;
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t hi = from[2 * i], lo = from[2 * i + 1];
        data[2 * i] = lo;
        data[2 * i + 1] = hi;
    }
}

void SwapSkipPairMeans(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip) {
    const uint8_t* from = data + size_t(skip) * 2;
    const size_t pixels = size_t(width) * height;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t sum = uint32_t(BigEndianAt(from, 2 * i)) + BigEndianAt(from, 2 * i + 1);
        putLittle(data + 2 * i, static_cast<uint16_t>(std::min<uint32_t>(sum / 2, 0xFFFF)));
    }
}

}  // namespace oldccd

// What the two guide cameras on the older CCD base share: the guide
// request, its data, the focus strip and where it starts.
#pragma once

#include <cstdint>

namespace oldccd {

// Their guide request (the base's own REQ_GUIDE is another) and focus strip height.
constexpr uint8_t GUIDE_REQUEST = 0x10;
constexpr uint32_t FOCUS_LINES = 200;

// The pulse's length twice, as little-endian 32-bit words.
inline void GuidePulseData(uint16_t ms, uint8_t (&data)[8]) {
    for (int i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(i % 4 < 2 ? ms >> (8 * (i % 4)) : 0);
}

// The first row of a strip of 2 x half rows around row y of a picture
// `height` rows high: row 0 near the top, the last strip near the bottom.
inline uint32_t StripStart(uint32_t y, uint32_t half, uint32_t height) {
    if (uint64_t(y) + half > height) return height - 2 * half;
    return y > half ? y - half : 0;
}

}  // namespace oldccd

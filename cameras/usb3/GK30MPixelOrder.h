// The 2048 x 2048 camera sends its samples column-interleaved: the eight
// samples of a group lie 256 columns apart, successive groups of a block of
// 4096 samples alternate between two rows (odd groups the upper one), and
// each row arrives rotated by 1024 bytes. These put a frame back in picture
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t GK30M_SIDE = 2048;

struct GK30MPosition {
    uint32_t row;
    uint32_t col;
};

// Where arrival sample s of a frame of `bits` (8 or 16) belongs.
GK30MPosition GK30MSamplePosition(uint32_t s, uint32_t bits);

// Reorders the whole 2048 x 2048 frame in `raw` (one byte per sample at 8
// bits, two at 16, the two bytes of a sample kept together and in order);
// `scratch` holds a copy of the frame meanwhile. Other depths stay as they are.
void ZRVG3GK30MPixelReAlignment(uint8_t* raw, uint32_t bits, std::vector<uint8_t>& scratch);

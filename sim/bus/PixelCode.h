// The coordinate encoding of simulated pixels: every sample is a known
// function of its sensor position and frame number, so tests recompute the
// expected value of any pixel after re-ordering, cropping or binning.
#pragma once

#include <cstdint>

namespace sim {

// Linear in x: a frame writer steps along a row by pixel16(1, 0, 0).
inline uint16_t pixel16(uint32_t x, uint32_t y, uint32_t frame) {
    return static_cast<uint16_t>(x * 31u + y * 1009u + frame * 7919u);
}

// Quadratic in the position: a picture shifted by rows or columns differs
// from its neighbour by a step that changes along the row and down the
// column, which no frame's constant term can make up (with a linear pattern
// a one-column shift was the picture of the frame 23 earlier).
inline uint8_t pixel8(uint32_t x, uint32_t y, uint32_t frame) {
    return static_cast<uint8_t>(x * (x + 37u * y + 3u) + y * (y + 7u) + frame * 11u);
}

// The top `bits` bits of a 16-bit sample.
inline uint16_t msbMask(uint32_t bits) {
    const uint32_t unused = bits >= 16 ? 0 : 16 - bits;
    return static_cast<uint16_t>(0xFFFFu >> unused << unused);
}

// A 16-bit sample with `bits` significant bits at its top (the low bits 0).
inline uint16_t pixelMsb(uint32_t x, uint32_t y, uint32_t frame, uint32_t bits) {
    return pixel16(x, y, frame) & msbMask(bits);
}

}  // namespace sim

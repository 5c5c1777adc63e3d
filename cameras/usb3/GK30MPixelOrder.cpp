#include "cameras/usb3/GK30MPixelOrder.h"

#include <cstring>

namespace {

constexpr uint32_t GROUP = 8;            // samples of a group, 256 columns apart
constexpr uint32_t GROUPS_PER_BLOCK = 512;
constexpr uint32_t BLOCK = GROUP * GROUPS_PER_BLOCK;  // samples filling two rows
constexpr uint32_t GROUP_STRIDE = 256;   // columns between the samples of a group
constexpr uint32_t ROTATION_BYTES = 1024;

}  // namespace

GK30MPosition GK30MSamplePosition(uint32_t s, uint32_t bits) {
    const uint32_t g = (s / GROUP) % GROUPS_PER_BLOCK;
    const uint32_t rotation = ROTATION_BYTES / (bits / 8) / GROUP_STRIDE;  // in group strides: 4 or 2
    return {2 * (s / BLOCK) + (g % 2 == 0 ? 1 : 0), ((s % GROUP + rotation) % GROUP) * GROUP_STRIDE + g / 2};
}

// The scatter and the row rotation in one pass: each group of eight
// samples goes to eight places of one row.
void ZRVG3GK30MPixelReAlignment(uint8_t* raw, uint32_t bits, std::vector<uint8_t>& scratch) {
    if (bits != 8 && bits != 16) return;
    const size_t sampleBytes = bits / 8;
    const size_t rowBytes = size_t(GK30M_SIDE) * sampleBytes;
    const size_t frameBytes = rowBytes * GK30M_SIDE;
    scratch.resize(frameBytes);
    std::memcpy(scratch.data(), raw, frameBytes);
    const uint8_t* in = scratch.data();
    for (uint32_t s = 0; s < GK30M_SIDE * GK30M_SIDE; s += GROUP) {
        const GK30MPosition first = GK30MSamplePosition(s, bits);
        uint8_t* row = raw + size_t(first.row) * rowBytes;
        const uint32_t base = first.col % GROUP_STRIDE;
        const uint32_t rotation = first.col / GROUP_STRIDE;
        for (uint32_t k = 0; k < GROUP; ++k, in += sampleBytes) {
            const size_t col = ((k + rotation) % GROUP) * GROUP_STRIDE + base;
            if (sampleBytes == 1) {
                row[col] = *in;
            } else {
                std::memcpy(row + 2 * col, in, 2);
            }
        }
    }
}

// How a simulated PCIe camera lays a frame into its DDR: a 16-byte head at a
// block start, the coordinate-encoded image, an 8-byte tail right after it,
// and zero padding up to a whole number of 15 MiB blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

constexpr uint32_t kPcieBlockBytes = 0xF00000;
constexpr uint32_t kPcieBlockWords = kPcieBlockBytes / 4;
constexpr uint32_t kPcieHeadBytes = 16;
constexpr uint32_t kPcieTailBytes = 8;
constexpr uint8_t kPcieHead[8] = {0x44, 0x44, 0x55, 0x55, 0x22, 0xDD, 0x11, 0xEE};
constexpr uint8_t kPcieTail[8] = {0x22, 0xDD, 0x11, 0xEE, 0x77, 0x77, 0x66, 0x66};

// One frame. Depth 16 stores pixel16 little-endian, depth 8 pixel8. Head
// bytes 8..11 carry the frame number, 12..13 the width, 14..15 the height
// (little-endian, low 16 bits).
struct PcieFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 16;
    uint32_t number = 0;  // frame number of the pixel code

    bool valid() const { return (depth == 8 || depth == 16) && width > 0 && height > 0; }
    uint64_t imageBytes() const { return uint64_t{width} * height * depth / 8; }
    uint64_t blocks() const {
        return (kPcieHeadBytes + imageBytes() + kPcieTailBytes + kPcieBlockBytes - 1) / kPcieBlockBytes;
    }
    // Writes `n` bytes of the frame's block stream starting at `offset`.
    void write(uint64_t offset, uint8_t* destination, uint64_t n) const;
    // Block `index` of the frame, whole (tests).
    std::vector<uint8_t> block(uint64_t index) const;
};

}  // namespace sim

// The 16-bit fields of the simulated CCD cameras' command blocks, big-endian.
#pragma once

#include <cstdint>

namespace sim {

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace sim

// What the simulated large cooled cameras' firmware sees on the wire, on USB3
// and on PCIe alike: the command blocks by their first byte, the items of the
// information request 0xD5 and the GPS header's place in a frame. Numbers
// in blocks and answers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {
namespace cooledwire {

constexpr uint8_t kModeBlock = 0xA0, kRowsBlock = 0xA2, kExposureBlock = 0xA3, kStartBlock = 0xA6;
constexpr uint8_t kDepthBlock = 0xA7, kDdrBlock = 0xA9;
constexpr uint8_t kInfo = 0xD5;
constexpr uint16_t kInfoHumidity = 1, kInfoHumiditySensor = 2, kInfoProduct = 4, kInfoVersion = 6,
                   kInfoPressureSensor = 7, kInfoPressure = 8;
constexpr uint32_t kGpsOffset = 4;

}  // namespace cooledwire

// `bytes` bytes of a block from byte `at`; zero past its end.
inline uint32_t bigEndian(const std::vector<uint8_t>& block, size_t at, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = v << 8 | (at + i < block.size() ? block[at + i] : 0);
    return v;
}

inline std::vector<uint8_t> twoBytes(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

}  // namespace sim

// The 5544 x 3684 cameras' wire, written down from the device's side: the
// sensor bank and registers the camera decodes, its own FPGA registers and
// the frame it sends. The library keeps its own copy.
#pragma once

#include <cstdint>

namespace sim {
namespace k97wire {

constexpr uint16_t kBank = 0x81;
constexpr uint16_t kSensorGate = 0;
constexpr uint16_t kSensorDepth = 5;
constexpr uint8_t kDepth12 = 3;  // sensor register 5 in the 12-bit set
constexpr uint16_t kSensorCropStart = 111, kSensorCropMargin = 113;
constexpr uint16_t kRegDepth = 2;
constexpr uint16_t kRegClock = 11;
constexpr uint8_t kClockFast = 1, kClockSlow = 2;
constexpr uint16_t kRegMode = 36;
constexpr uint32_t kCols = 5640;
constexpr uint32_t kSingleRows = 3710;
constexpr uint32_t kReadRows = 3692;
constexpr uint32_t kLeadRows = 18, kLeadCols = 96;
constexpr uint32_t kDdrUnit = 1024;

}  // namespace k97wire
}  // namespace sim

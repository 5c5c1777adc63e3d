// The requests and bulk commands of the older CCD cameras' firmware, named once.
#pragma once

#include <cstdint>

namespace oldccd {

constexpr uint8_t REQ_CFW_ORDER = 0xC1;      // [n] (slot from 0) or [0x5A, n]
constexpr uint8_t REQ_SHUTTER = 0xC7;        // the shutter state
constexpr uint8_t REQ_GUIDE = 0xC9;          // [relay, ms / 10]
constexpr uint8_t CMD_STOP_EXPOSURE = 0x00;  // [0x00, 0]: the data follows at once
constexpr uint8_t CMD_ABORT_READOUT = 0xFF;  // [0xFF, 0]: the frame is dropped
constexpr uint8_t CMD_TRIGGER = 0xFE;        // [0xFE, on]
constexpr uint8_t CFW_ORDER_PREFIX = 0x5A;

}  // namespace oldccd

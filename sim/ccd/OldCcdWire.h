// What an older CCD camera's firmware sees on the wire: its own copy of the
// request and command codes (tests/sim/WireConstantsTest holds the library's
// against them).
#pragma once

#include <cstdint>

namespace sim::oldccdwire {

constexpr uint8_t kStart = 0xB3;          // OUT [100]: start the exposure
constexpr uint8_t kRegisterBlock = 0xB5;  // OUT 64 bytes, multi-byte fields big-endian
constexpr uint8_t kFilterOrder = 0xC1;    // OUT [n] or [0x5A, n]: slot n from 0
constexpr uint8_t kShutter = 0xC7;        // OUT the shutter state
constexpr uint8_t kGuide = 0xC9;          // OUT [relay, ms / 10]
constexpr uint8_t kCommandPipe = 0x01;
constexpr uint8_t kStatusPipe = 0x81;
constexpr uint8_t kStop = 0x00;     // [0x00, x]: end the exposure, the data follows at once
constexpr uint8_t kAbort = 0xFF;    // [0xFF, x]: drop the frame
constexpr uint8_t kDrive = 0x01;    // [0x01, pwm, flags]
constexpr uint8_t kTrigger = 0xFE;  // [0xFE, on]
constexpr uint8_t kFilterPrefix = 0x5A;
constexpr uint32_t kBlockBytes = 64;

}  // namespace sim::oldccdwire

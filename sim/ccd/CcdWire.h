// What a streamed CCD camera's firmware sees on the wire: its own copy of
// the request codes and commands (tests/sim/WireConstantsTest holds the
// library's against them).
#pragma once

#include <cstdint>

namespace sim::ccdwire {

constexpr uint8_t kRegisterBlock = 0xB5;  // OUT 64 bytes, the register block (sent three times)
constexpr uint8_t kStart = 0xB3;          // OUT [100]: start the exposure
constexpr uint8_t kReadMemory = 0xCA;     // IN 64 bytes, wValue 0, wIndex the offset
constexpr uint8_t kWheelAscii = 0xD0;     // OUT ['0'..'8']
constexpr uint8_t kWheelNumeric = 0xC1;   // OUT [n]
constexpr uint8_t kDisplay = 0xBB;        // OUT wValue 0x78, [0xAF on / 0xAE off]
// Bulk OUT 0x01 commands, by their first byte.
constexpr uint8_t kStop = 0x00, kManualDrive = 0x01, kTarget = 0x02, kSerialParam = 0x31, kTrigger = 0xFE,
                  kAbort = 0xFF;
constexpr uint8_t kEnding[4] = {0xAA, 0x11, 0xCC, 0xEE};  // then the temperature byte
constexpr uint8_t kSerialTrailer[5] = {0xEE, 0x44, 0x88, 0x00, 0x33};

}  // namespace sim::ccdwire

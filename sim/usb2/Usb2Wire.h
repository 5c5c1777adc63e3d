// What a USB2 CMOS camera's firmware sees on the wire: its own copy of the
// request codes (tests/sim/WireConstantsTest holds the library's against them).
#pragma once

#include <cstdint>

namespace sim::usb2wire {

constexpr uint8_t kStart = 0xB3;         // OUT [100]: start or restart the frame output
constexpr uint8_t kSensorWrite = 0xBB;   // OUT 2 bytes big-endian, wIndex the register
constexpr uint8_t kSensorRead = 0xB7;    // IN 2 bytes big-endian, wIndex the register
constexpr uint8_t kGuidePulse = 0xC0;    // wValue 1/2, wIndex the line (0 releases)
constexpr uint8_t kLongExposure = 0xC1;  // OUT [0, ms >> 16, ms >> 8, ms]
constexpr uint8_t kSpeed = 0xC8;         // OUT 1 byte
constexpr uint8_t kSpeedByte = 0xC9;     // OUT 1 byte
constexpr uint8_t kTransferBits = 0xCD;  // OUT 1 byte: 0 = 8-bit, 1 = 12 bits in 2 bytes
constexpr uint8_t kFilterOrder = 0xD0;   // OUT 1 ASCII byte
constexpr uint8_t kEnding[4] = {0xAA, 0x11, 0xCC, 0xEE};  // then the signed temperature byte

}  // namespace sim::usb2wire

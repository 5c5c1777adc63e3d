// The vendor requests of the USB2 CMOS cameras' firmware, named once.
#pragma once

#include <cstdint>

namespace usb2 {

constexpr uint8_t REQ_GUIDE_PULSE = 0xC0;     // wValue 1 or 2, wIndex the line (0 releases)
constexpr uint8_t REQ_LONG_EXPOSURE = 0xC1;   // [0, ms >> 16, ms >> 8, ms]; all zero: short mode
constexpr uint8_t REQ_SENSOR_SPEED = 0xC8;    // one byte, 0..2
constexpr uint8_t REQ_SPEED_BYTE = 0xC9;      // one byte (the 728 x 512 camera)
constexpr uint8_t REQ_TRANSFER_BITS = 0xCD;   // 0: 8-bit transfer, 1: 16-bit
constexpr uint8_t REQ_FILTER_ORDER = 0xD0;    // one ASCII byte '0'..'8'

}  // namespace usb2

// The simulated cameras of the 1920 x 1200 sensor family (types 4001, 4002,
// 4004, 4005). Sensor registers sit in banks (0xB8 wValue 2 timing and
// depth, 3 window, 4 gain and black level; wValue 0x81 register 512 is the
// standby switch). A frame is the programmed window (bank 3: x, y, width,
// height at 28..35, two bytes each, low first) with 11 lead rows above it;
// the period is VMAX x HMAX (bank 2: 0x17..0x19 and 0x1A/0x1B) clocks of
// 1/75 us, the sensor exposing from its shutter line (0x9A..0x9C) on.
// 16-bit samples carry 12 significant bits.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for a type code outside the family.
std::shared_ptr<Usb3Camera> makeK28Camera(uint32_t typeCode);

}  // namespace sim

// The simulated cooled USB3 cameras with camera-side cooler and filter wheel
// built on the families of sim/usb3/CooledFamilies.h: 4036 (product
// 0x4201, mono), 4044 and 4045 (0xC184, mono and colour).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for a type code outside these families.
std::shared_ptr<Usb3Camera> makeCooledSensorCamera(uint32_t typeCode);

}  // namespace sim

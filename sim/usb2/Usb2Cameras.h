// The simulated USB2 CMOS cameras by type code.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb2/Usb2Camera.h"

namespace sim {

// Null for a type that is not a USB2 CMOS camera.
std::shared_ptr<Usb2Camera> makeUsb2Camera(uint32_t typeCode);

}  // namespace sim

// The simulated cooled cameras with a DDR-buffered FPGA of the 1920 x 1080
// (types 4028, 4029) and 4656 x 3522 (types 4038, 4039; GPS) sensors: the
// camera-side cooler and filter wheel included.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for any other type code.
std::shared_ptr<Usb3Camera> makeCooledK96K94Camera(uint32_t typeCode);

}  // namespace sim

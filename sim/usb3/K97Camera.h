// The simulated cooled cameras of types 4044 (mono) and 4045 (colour),
// product 0xC184: a 5544 x 3684 sensor read out as 5640-sample rows, timed
// by the FPGA, single shots of two frames into a DDR memory counted in
// 1024-byte units, a cooler and a filter wheel.
#pragma once

#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for another type.
std::shared_ptr<Usb3Camera> makeK97Camera(uint32_t typeCode);

}  // namespace sim

// The simulated cooled USB3 cameras, by type code: 4010/4011 (product 0xC179,
// sub-model 0) and 4049 (0xC179, sub-model 1) on the 3056 x 2048 sensor with
// DDR single shots, 4023 (0xC225) on the 1280 x 960 sensor, whose FPGA times
// a sensor with 16-bit register addresses; 4036 (0x4201, mono) on the
// 2048 x 2048 sensor driven by command blocks. Each has the camera-side
// cooler and a filter wheel port with a wheel plugged in.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for a type code outside these families.
std::shared_ptr<Usb3Camera> makeCooledSensorCamera(uint32_t typeCode);

}  // namespace sim

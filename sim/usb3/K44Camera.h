// The simulated cooled colour camera of type 4041 (product 0xC166, on the
// offset list, so its runs carry no frame counter): a 4968 x 3378 sensor
// whose FPGA times it, a DDR memory for single shots, a cooler and a filter
// wheel.
#pragma once

#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

std::shared_ptr<Usb3Camera> makeK44Camera();

}  // namespace sim

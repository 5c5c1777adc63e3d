// The simulated uncooled USB3 cameras with 16-bit sensor register
// addresses, by type code: 4007/4008 (product 0x0179), 4013 (0x0186), 4019
// (0x0225), 4025/4026 (0x0291) and 4076 (0x0463, on the offset list, so its
// runs carry no frame counter), and 4031 (0x0237), which has no stream
// format and never makes frames. The 0xCA model block answers sub-model 0
// and the colour flag of the model.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for a type code outside these families.
std::shared_ptr<Usb3Camera> makeUncooledSensorCamera(uint32_t typeCode);

}  // namespace sim

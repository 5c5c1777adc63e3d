// The simulated streamed CCD cameras by type code.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/ccd/CcdCamera.h"

namespace sim {

// Null for a type that is not a streamed CCD camera.
std::shared_ptr<CcdCamera> makeCcdCamera(uint32_t typeCode);

}  // namespace sim

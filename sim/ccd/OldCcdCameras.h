// The simulated older CCD cameras by type code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "sim/ccd/OldCcdCamera.h"

namespace sim {

// The camera's transport and firmware form; none for a type that is not an
// older CCD camera.
std::optional<OldCcdCameraConfig> oldCcdConfig(uint32_t typeCode);
// Null for a type that is not an older CCD camera.
std::shared_ptr<OldCcdCamera> makeOldCcdCamera(uint32_t typeCode);

}  // namespace sim

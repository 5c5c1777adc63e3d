// The simulated later large cooled models (types 4069..4072, 4078, 4079):
// the shared cooled camera with their output widths; rows come from A2.
#pragma once

#include <cstdint>

#include "sim/cooled/CooledCamera.h"

namespace sim {

// Null for a type code of no later model.
const CooledModel* findLaterCooledModel(uint32_t typeCode);

}  // namespace sim

// The simulated cameras that ZORVEX_SIM (and the exported ZSIM_* calls) can
// plug, by camera type code. The table is in CameraCatalog.cpp: one row per
// type code, naming the driver the camera sits on and how to build its USB
// function.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/bus/SimDevice.h"

namespace sim {

// Plugs a simulated camera of the type with the given serial (up to 32
// hexadecimal digits, read as bytes from the first; a default when empty) and
// answers it, or null when no simulated camera of that type exists or the
// serial is not hexadecimal.
std::shared_ptr<SimDevice> plugCamera(uint32_t typeCode, const std::string& serial);
bool hasSimulatedCamera(uint32_t typeCode);

// Parses a ZORVEX_SIM list ("TYPE[:SERIAL],...", type codes in decimal,
// blanks around the parts allowed) and plugs each entry; unknown types and
// malformed entries are reported on stderr, one line each, and skipped.
// Answers the number plugged.
int plugFromList(const std::string& list);

}  // namespace sim

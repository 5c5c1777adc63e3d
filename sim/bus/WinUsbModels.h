// The older models on WinUSB drivers of their own, as a device of each
// presents itself: the model code it is named after, the device-interface
// class its driver registers, and the camera type code the simulator plugs
// it for (none for two classes no camera type is made of). The simulator's
// own copy, so that a wrong GUID on the library's side fails the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32.h"

namespace sim {

struct WinUsbModel {
    const char* code;
    GUID interfaceClass;
    std::optional<uint32_t> typeCode;
};

// The model of the code; null for an unknown code.
const WinUsbModel* findWinUsbModel(const std::string& code);

}  // namespace sim

// What ZRVK93 and ZRVK93PRO share as data: their control lists and ranges
// and the gain split into the analog and digital values of block A4.
#pragma once

#include <cstdint>

#include "cameras/usb3/ControlTable.h"

namespace cooled {

const ControlTable& K93Controls();
const ControlTable& K93PROControls();  // adds GPS; speed up to 3

struct K93Gain {
    uint16_t analog, digital;
};
// Analog up to 32, then the digital factor (8 = unity); the PRO's HDR mode
// (read mode 2) is digital only, and a read mode it does not list sends unity.
K93Gain K93GainSplit(double gain, int32_t readmode, bool pro);

}  // namespace cooled

// The colour model (type 4013, Bayer code 4) on ZRVG3K11BASE: its control
// availability.
#pragma once

#include "cameras/usb3/ZRVG3K11BASE.h"

class ZRVG3K11C : public ZRVG3K11BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

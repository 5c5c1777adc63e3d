// The colour model (type 4019, Bayer code 1) on ZRVG3K25BASE: its control
// availability.
#pragma once

#include "cameras/usb3/ZRVG3K25BASE.h"

class ZRVG3K25C : public ZRVG3K25BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

// The models on ZRVG3K96BASE, each with its control availability:
// ZRVG3K96C colour (Bayer code 1; types 4025 and 4076), ZRVG3K96M mono (4026).
#pragma once

#include "cameras/usb3/ZRVG3K96BASE.h"

class ZRVG3K96C : public ZRVG3K96BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

class ZRVG3K96M : public ZRVG3K96BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

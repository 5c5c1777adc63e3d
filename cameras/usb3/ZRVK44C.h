// The colour model (type 4041, Bayer code 4) on ZRVG3K44BASE: its control
// availability and the DDR switch and level as it reports them.
#pragma once

#include "cameras/usb3/ZRVG3K44BASE.h"

class ZRVK44C : public ZRVG3K44BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
};

// The colour model on ZRVG3K67BASE (type 4048): its control availability
// and its DDR read-outs.
#pragma once

#include "cameras/usb3/ZRVG3K67BASE.h"

class ZRVK67C : public ZRVG3K67BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint16_t GetDDR(void* handle) override;
    // The DDR level while live; 0 in single-frame mode, without a request.
    double GetDDRBufferValue(void* handle) override;
};

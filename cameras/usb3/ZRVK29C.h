// The colour model on ZRVG3K29BASE (type 4051): its control availability
// and the DDR read-outs under its own name.
#pragma once

#include "cameras/usb3/ZRVG3K29BASE.h"

class ZRVK29C : public ZRVG3K29BASE {
public:
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
};

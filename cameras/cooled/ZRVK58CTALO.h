// The 14304 x 10748 colour model (type 4067; PCIe 0x6618C414 with the colour
// flag): white-balanced gain in live mode, limits B, availability list T-C.
#pragma once

#include "cameras/cooled/ZRVK58TALOBASE.h"

class ZRVK58CTALO : public ZRVK58TALOBASE {
public:
    ZRVK58CTALO();
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

// The 14304 x 10748 mono model (type 4066; PCIe 0x6618C414 without the
// colour flag): mono gain, its own limits, availability list T-M.
#pragma once

#include "cameras/cooled/ZRVK58TALOBASE.h"

class ZRVK58MTALO : public ZRVK58TALOBASE {
public:
    ZRVK58MTALO();
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

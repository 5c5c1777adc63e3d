// The 9600 x 6422 colour model (type 4062; PCIe 0x6618C603 with the colour
// flag): white-balanced gain, limits B, availability list C.
#pragma once

#include "cameras/cooled/ZRVK42BASE.h"

class ZRVK42C : public ZRVK42BASE {
public:
    ZRVK42C();
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

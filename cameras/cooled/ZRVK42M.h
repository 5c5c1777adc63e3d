// The 9600 x 6422 mono model (type 4063; PCIe 0x6618C603 without the colour
// flag): mono gain, limits A, availability list M, the DDR getters.
#pragma once

#include "cameras/cooled/ZRVK42BASE.h"

class ZRVK42M : public ZRVK42BASE {
public:
    ZRVK42M();
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
};

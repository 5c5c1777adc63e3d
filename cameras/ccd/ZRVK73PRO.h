// The monochrome 1440 x 1050 CCD camera without cooler controls: the
// family's three rows read in two large packets, a focus strip read from the
// sensor's lines, and a regulation call that only reports.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK73PRO : public ZRVOLDBASE {
public:
    ZRVK73PRO();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    double GetChipCoolTemp(void* handle) override;
    uint32_t AutoTempControl(void* handle, double target) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
};

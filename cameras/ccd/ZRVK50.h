// The small uncooled interlaced CCD camera with a guide port: two fields
// woven in 1x1, binned on the sensor in 2x2, no cooler and no wheel.
#pragma once

#include "cameras/ccd/BaseAccessories.h"
#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK50 : public WithBaseAccessories<ZRVOLDBASE> {
public:
    ZRVK50();
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;
    double GetChipCoolTemp(void* handle) override { return ZRVBASE::GetChipCoolTemp(handle); }
    double GetChipCoolPWM(void* handle) override { return ZRVBASE::GetChipCoolPWM(handle); }
    uint32_t SetChipCoolPWM(void* handle, double pwm) override { return ZRVBASE::SetChipCoolPWM(handle, pwm); }
    uint32_t AutoTempControl(void* handle, double target) override { return ZRVBASE::AutoTempControl(handle, target); }
};

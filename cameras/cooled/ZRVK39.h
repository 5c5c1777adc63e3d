// The 4096 x 2048 cooled camera (type 4055): an HDR mode of 4096 columns in
// 8 lanes and two standard modes of 2048 in 4, the whole frame sent unless
// the camera reports a partial readout (then the region's rows only).
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/cooled/LaneCooled.h"

class ZRVK39 : public cooled::OverlayLaneCooled<ZRVK39> {
public:
    ZRVK39();

    std::atomic<int32_t> readmode{0};
    int32_t version = 0;

    static const cooled::CooledProfile& Profile();
    static const ControlTable& Controls();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t GetChipPressure(void* handle, double* pressure) override;
    uint32_t GetZORVEXNumberOfReadModes(void* handle, uint32_t* count) override;
    uint32_t GetZORVEXReadModeResolution(void* handle, uint32_t mode, uint32_t* width, uint32_t* height) override;
    uint32_t GetZORVEXReadModeName(void* handle, uint32_t mode, char* name) override;
    uint32_t SetZORVEXReadMode(void* handle, uint32_t mode) override;
    uint32_t GetZORVEXReadMode(void* handle, uint32_t* mode) override;

private:
    uint32_t OutputWidth() const;
};

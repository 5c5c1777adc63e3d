// The 2112 x 2048 cooled camera with row-pair lanes (type 4064): the whole
// frame always comes from the camera and the region is cut on the host;
// single frames out of the DDR by the inline reader, live frames from a
// reader restarted when the output geometry or depth changes.
#pragma once

#include "cameras/cooled/CooledProfile.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK36 : public ZRVG3COOLBASE {
public:
    ZRVK36();

    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;

    static const cooled::CooledProfile& Profile();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    void ForgetSentSettings() override;
    void UpdateParameters(void* handle) override;
    uint32_t GetChipMemoryLength() override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
};

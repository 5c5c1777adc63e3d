// The USB3 colour camera with the 1952 x 1237 sensor of 2.4 um pixels. It
// carries geometry, control tables, the region logic and the depth switch
// only: no exposure timing, and its product has no stream format, so its
// exposures and frame reads fail instead of answering success without a picture.
#pragma once

#include <cstdint>

#include "sdk/ZRVBASE.h"

class ZRVG3K63C : public ZRVBASE {
public:
    ZRVG3K63C();

    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
};

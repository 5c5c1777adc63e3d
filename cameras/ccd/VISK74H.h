// The 640 x 480 guide camera with live video on the older CCD base: the
// small register block and bulk commands of its sensor, a continuous video
// source whose next frame each read takes as one packet, the picture at
// (32, 12) of a 692 x 504 raw frame behind 320 bytes of padding.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class VISK74H : public ZRVOLDBASE {
public:
    VISK74H();

    uint32_t DisConnectCamera(void* handle) override;
    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // The raw frame and the picture window in it.
    uint32_t rawwidth = 692, rawheight = 504;
    uint32_t windowx = 32, windowy = 12, windowwidth = 640, windowheight = 480;

private:
    uint32_t StartVideo(void* handle);
    // The next frame's picture window into roiarray; the read's result.
    uint32_t ReadWindow(void* handle);
    // The region of the next frame's window, as the caller's frame.
    uint32_t ReadRegion(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                        uint8_t* data);
};

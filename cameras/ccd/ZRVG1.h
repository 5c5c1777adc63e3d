// The CMOS guide camera on the older CCD base: its own 18-byte sensor block
// (request 0x13) instead of the CCD register block, an exposure started by
// the frame read itself (request 0x12 with the milliseconds), the whole
// 8-bit raster read as one packet and the region cut on the host.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVG1 : public ZRVOLDBASE {
public:
    ZRVG1();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t ReSetParams2cam(void* handle) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // The sensor block for a width x height window (rows rounded down to a
    // multiple of 4) and the gain (0..100); then the two follow-up requests.
    void setParameters(void* handle, uint32_t width, uint32_t height, uint32_t gain);
    // The sensor's gain word for a gain of 0..100 (100 and above: the last entry).
    static uint16_t GainWord(uint32_t gain);

    uint32_t transferbytes = 0;  // of one frame: (W + 244) x (H' + 26)
};

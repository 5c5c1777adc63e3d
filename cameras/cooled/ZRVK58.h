// The 14304 x 10748 cooled camera without a window command (type 4060): it
// always sends its whole output, and the region is cut and binned on the
// host; a single exposure starts by FPGA register pulses and is read out of
// the DDR by the inline reader in 4-byte level units; live frames get their
// frame number drawn at (8, 12) of the output.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledProfile.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK58 : public ZRVG3COOLBASE {
public:
    ZRVK58();

    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;

    static const cooled::CooledProfile& Profile();
    // Live frames only: the frame number over the raw frame before its swap.
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t StopLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
};

// The 2496 x 2080 cooled colour camera (type 4057): regions in pixels of
// the image of the last init (the whole output, or after an init in live
// mode the 2456 x 2068 light-sensitive image) in either mode; live video
// shows a region's part on the light-sensitive image, reading only its rows
// (block A2), through the shared USB3 live path, 8 bits; single frames are
// the whole 16-bit output out of the DDR by the inline reader, with a band of
// eight right-margin columns cleared.
#pragma once

#include <cstdint>

#include "cameras/cooled/CooledBodies.h"
#include "cameras/cooled/CooledProfile.h"
#include "cameras/usb3/ZRVG3COOLBASE.h"

namespace cooled {

// Each of `rows` rows of `width` samples of `bits` (8 or 16): columns
// 2472..2479 cleared, at the frame's own depth so that an 8-bit frame loses
// the same columns and nothing past its end; a narrower row is left alone.
void ZRVK35ColumnFix(uint8_t* raw, uint32_t width, uint32_t rows, uint32_t bits);

}  // namespace cooled

class ZRVK35 : public ZRVG3COOLBASE {
public:
    ZRVK35();
    ~ZRVK35() override;

    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    uint32_t leftmargin = 8;
    uint32_t rightmargin = 32;
    uint32_t topmargin = 12;
    uint32_t bottommargin = 0;

    static const cooled::CooledProfile& Profile();
    // Where the light-sensitive image, all that live frames show, lies on the output.
    cooled::Window LiveImage() const;
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);
    // The effective and overscan areas of the bins in force.
    void SetAreas();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipUSBTraffic(void* handle, uint32_t traffic) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t GetChipMemoryLength() override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    uint32_t SetStreamMode(void* handle, uint8_t mode) override;
    // Frames of the settings in force only, through the shared live path.
    uint32_t GetLiveFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                          uint8_t* data) override;
    void ForgetSentSettings() override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    void UpdateParameters(void* handle) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;
};

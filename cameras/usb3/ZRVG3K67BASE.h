// The cooled colour camera with the 6088 x 4052 sensor (3.91 um pixels).
// The sensor is programmed by register writes and bursts, each gain,
// offset, shutter and crop write mirrored into the FPGA; the FPGA times
// every exposure. Live frames come from the stream reader; single frames
// are exposed into the camera's DDR memory and read by the DDR reader. The
// only model is ZRVK67C (ZRVK67C.h).
#pragma once

#include <cstdint>

#include "cameras/usb3/MirroredSensorBase.h"

class ZRVG3K67BASE : public MirroredSensorBase {
public:
    ZRVG3K67BASE();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t BeginLiveExposure(void* handle) override;
    void ForgetSentSettings() override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;

    // ---- Sensor writes with their mirror pairs; the last request answers.
    uint32_t WriteCMOSGain(void* handle, uint32_t value);  // at most 4095
    uint32_t WriteCMOSOffset(void* handle, uint32_t value);
    uint32_t ResetFPGASensorMirror(void* handle) override;  // sensor register 1 at its standing 1
    void InitCMOSRegs(void* handle);
    void InitFPGAAndCMOS(void* handle);
    void SetChipExposeTime_Internal(void* handle, double microseconds) override;
    uint32_t WholeImageWidth() const override;
    void ResetParameters();

    int32_t lastshr = -1;
    uint32_t lastsleepframes = 0;
    uint32_t leftmargin = 56, rightmargin = 8, topmargin = 28, bottommargin = 0;

private:
    // Output columns before the image's first in the mode in force.
    uint32_t LeadColumns() const;
    liveimage::Rect LiveImage() const override;
    // One warm-up exposure after a region change; false when its frame did
    // not reach the DDR in time.
    bool WarmUp(void* handle, double microseconds);
};

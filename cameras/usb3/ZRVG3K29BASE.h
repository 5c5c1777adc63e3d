// The cooled colour camera with the 5056 x 3358 sensor (4.8 um pixels).
// Like ZRVG3K67BASE it programs the sensor by register writes and bursts,
// mirrors them into the FPGA and lets the FPGA time the exposure; live
// frames come from the stream reader. Single frames are read from the DDR
// by the class's own loop (K29DDRLoop.h) with its head search and the
// 1 us exposures that make the camera hold data for the next frame. The
// only model is ZRVK29C (ZRVK29C.h).
#pragma once

#include <cstdint>

#include "cameras/usb3/MirroredSensorBase.h"

class ZRVG3K29BASE : public MirroredSensorBase {
public:
    ZRVG3K29BASE();

    uint32_t InitChipRegs(void* handle) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipWBRed(void* handle, double value) override;
    uint32_t SetChipWBGreen(void* handle, double value) override;
    uint32_t SetChipWBBlue(void* handle, double value) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t BeginSingleExposure(void* handle) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
    uint32_t GetApproxDDRTarget(void* handle) override;
    uint32_t GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp, uint32_t* channels,
                            uint8_t* data) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;

    // ---- Sensor writes with their mirror pairs; the last request answers.
    uint32_t WriteCMOSOffset(void* handle, uint32_t value);  // at most 2047
    uint32_t WriteCMOSWBRed(void* handle, uint32_t value);
    uint32_t WriteCMOSWBGreen(void* handle, uint32_t value);
    uint32_t WriteCMOSWBBlue(void* handle, uint32_t value);
    uint32_t ResetFPGASensorMirror(void* handle) override;  // sensor register 1 at its standing 2
    void InitCMOSRegs(void* handle);
    void InitFPGAAndCMOS(void* handle);
    // Live 16-bit frames with the DDR on take the faster clock.
    void SelectFPGAClock(void* handle);
    void SetChipExposeTime_Internal(void* handle, double microseconds) override;
    uint32_t WholeImageWidth() const override;
    void ResetParameters();

    // Columns and rows of the 5056 x 3358 frame around the image.
    uint32_t leftmargin = 4;         // before the image and the effective area
    uint32_t rightmargin = 84;       // with the 4 and the 16: beyond the live image
    uint32_t overscanmargin = 16;    // beyond the single-frame image
    uint32_t singletopmargin = 12;   // the image's first row in a single frame with the overscan
    uint32_t topmargin = 58;         // the effective area's first row (70 with the 12)
    uint32_t bottommargin = 12;
    uint32_t singleextrarows = 50;   // rows a single frame's window has beyond the region
    uint32_t firstsingle = 0;
    uint32_t ApproxDDR = 0, ApproxDDR_Target = 0;

private:
    // Output columns before the image's first in the mode in force.
    uint32_t LeadColumns() const;
    liveimage::Rect LiveImage() const override;
    // The level wait (until `target`) and settle before a read; false at
    // the deadline.
    bool AwaitFrameInDDR(void* handle, uint32_t target, DWORD start, double limit, uint32_t* level);
    // A read that left the DDR empty: up to five 1 us exposures.
    void PatchEmptyDDR(void* handle);
};

// The cooled USB3 colour camera with the 1280 x 960 sensor of 3.75 um
// pixels. The FPGA times the sensor in live mode; the exposure is written
// both to the FPGA's timing registers and to the sensor's own (their
// requests carry the amplifier flag in wValue). Frames of both modes come
// from the running stream through the DDR cooled base's starts.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

class ZRVG3K25COOLBASE : public ZRVG3DDRCOOLBASE {
public:
    ZRVG3K25COOLBASE();

    double clockperiod = 0.00625;  // microseconds per line-length count
    uint32_t hmax_ref = 5370;      // line length before the traffic term, by link and depth
    uint32_t vmax_ref = 1024;      // frame length of the readout window

    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t IsChipHasFunction(uint32_t controlId) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;

private:
    struct Timing {
        uint32_t hmax, vmax;
        int32_t shs;
    };
    Timing ComputeTiming(void* handle);
    // The amplifier window of a long exposure and the flag (FPGA 8) it sets.
    uint8_t WriteAmplifier(void* handle);
};

// The model (type 4023, Bayer code 1).
class ZRVK25C : public ZRVG3K25COOLBASE {};

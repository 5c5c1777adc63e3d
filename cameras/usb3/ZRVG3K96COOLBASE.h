// The cooled USB3 cameras with the 1920 x 1080 sensor of 2.9 um pixels and
// a DDR-buffered FPGA: frames of both modes come from the running stream
// (the DDR cooled base starts and stops it). This class programs the
// sensor: window, gain with its conversion-gain switch, black level, and
// the exposure as HMAX, VMAX and a 24-bit shutter line; in live mode every
// exposure change reprograms the FPGA's timing at once.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3DDRCOOLBASE.h"

class ZRVG3K96COOLBASE : public ZRVG3DDRCOOLBASE {
public:
    ZRVG3K96COOLBASE();

    double pllratio = 1.0 / 75;  // microseconds per clock count
    uint32_t hmax_ref = 0;       // line length before the traffic term
    uint32_t vmax_ref = 1024;    // frame length of the window in lines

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
    // The FPGA timing of a live exposure change (run stop, pulse unless
    // Retiming, 41..44, frame counts, VMAX, HMAX, run start).
    void WriteLiveTiming(void* handle);
};

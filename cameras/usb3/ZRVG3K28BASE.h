// The USB3 cameras with the 1920 x 1200 sensor of 5.86 um pixels, uncooled
// and cooled, mono and colour. Sensor registers sit in banks (wValue of
// request 0xB8): 2 timing and depth, 3 readout window, 4 gain and black
// level. Every frame starts with 11 rows before the first image row.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3SENSORBASE.h"

class ZRVG3K28BASE : public ZRVG3SENSORBASE {
public:
    ZRVG3K28BASE();

    static constexpr double CLOCK_PERIOD_US = 1.0 / 75;  // microseconds per line-length count
    static constexpr double LONG_LINES = 1048565;        // exposed lines of the stretched long frame

    double clockperiod = CLOCK_PERIOD_US;
    uint32_t hmax_ref = 7296;       // line length before the traffic term
    uint32_t vmax_ref = 1238;       // frame length of the readout window

    uint32_t SetChipOffset(void* handle, double offset) override;
    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipGain(void* handle, double gain) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;

protected:
    void WriteDepthRegisters(void* handle, bool wide) override;
    void AfterSensorRestart(void* handle) override;
};

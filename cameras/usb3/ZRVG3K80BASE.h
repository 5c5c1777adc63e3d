// The uncooled USB3 cameras with the 3056 x 2048 sensor of 2.4 um pixels.
// Sensor registers have 16-bit addresses (0xB8 with wValue 0). Exposures
// beyond the 20-bit frame counter run as the firmware's long exposure:
// count + 1 frames of 5 seconds delivered as one.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3SENSORBASE.h"

class ZRVG3K80BASE : public ZRVG3SENSORBASE {
public:
    ZRVG3K80BASE();

    uint32_t hmax_ref = 7032;  // line length before the traffic term
    uint32_t vmax_ref = 2145;  // frame length of the readout window

    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;

private:
    void WriteBlackLevelAndGain(void* handle);
};

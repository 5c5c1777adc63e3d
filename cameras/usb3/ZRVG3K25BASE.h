// The uncooled USB3 colour camera with the 1280 x 960 sensor of 3.75 um
// pixels, 8 bits by default. Sensor registers have 16-bit addresses (0xB8
// with wValue 0). The firmware gets the exposure-timing block (0xF0)
// whenever an exposure no longer fits one frame; gains above 7 switch the
// sensor to its high-conversion mode. Only the model answers availability.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3SENSORBASE.h"

class ZRVG3K25BASE : public ZRVG3SENSORBASE {
public:
    ZRVG3K25BASE();

    uint32_t hmax_ref = 5370;  // line length before the traffic term
    uint32_t vmax_ref = 1024;  // frame length of the readout window

    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    // Sets the window up for the new depth, then sends the stored settings again.
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
};

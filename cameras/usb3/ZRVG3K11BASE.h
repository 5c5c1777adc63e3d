// The uncooled USB3 colour camera with the 1920 x 1200 sensor of 3.75 um
// pixels. Sensor registers have 16-bit addresses (0xB8 with wValue 0). An
// exposure beyond the 20-bit frame counter keeps the frame at 0xFFFFF lines
// and stretches the line instead. Only the model answers availability.
#pragma once

#include <cstdint>

#include "cameras/usb3/ZRVG3SENSORBASE.h"

class ZRVG3K11BASE : public ZRVG3SENSORBASE {
public:
    ZRVG3K11BASE();

    // Line length before the traffic term; its low 16 bits are also the
    // shortest line of the long exposure.
    uint32_t hmax_ref = 10260;
    uint32_t vmax_ref = 0;  // frame length of the readout window (set with the window)

    uint32_t SetChipExposeTime(void* handle, double microseconds) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
};

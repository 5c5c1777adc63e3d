// The 4096 x 2048 cooled camera (type 4055) with a partial readout. Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK39 : public ZRVG3COOLBASE {
public:
    ZRVK39();

    int32_t osdmode = 0;
    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t readmode = 0;
    int32_t version = 0;
    uint8_t hasHumiditySensor = 0;
};

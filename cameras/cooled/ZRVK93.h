// The 4096 x 4118 cooled camera (type 4056). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK93 : public ZRVG3COOLBASE {
public:
    ZRVK93();

    int32_t osdmode = 0;
    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    uint8_t hasHumiditySensor = 0;
};

// The 4096 x 2048 cooled camera with HDR and standard read modes (type 4058). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK32PRO : public ZRVG3COOLBASE {
public:
    ZRVK32PRO();

    int32_t osdmode = 0;
    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 0;
    uint32_t bottommargin = 0;
    int32_t readmode = 0;
    uint8_t hasHumiditySensor = 0;
};

// The 7936 x 6134 cooled camera (type 4059), bulk-IN endpoint 0x82. Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK83 : public ZRVG3COOLBASE {
public:
    ZRVK83();

    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    uint8_t hasHumiditySensor = 0;
    uint8_t hasPressureSensor = 0;
};

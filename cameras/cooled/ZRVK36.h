// The 2112 x 2048 cooled camera with row-pair lanes (type 4064). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK36 : public ZRVG3COOLBASE {
public:
    ZRVK36();

    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
};

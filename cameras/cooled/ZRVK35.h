// The 2496 x 2080 cooled camera (type 4057) with its own DDR reader. Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK35 : public ZRVG3COOLBASE {
public:
    ZRVK35();

    int32_t lastlivex = 0;
    int32_t lastlivey = 0;
    int32_t lastlivebits = 0;
    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    uint32_t leftmargin = 8;
    uint32_t rightmargin = 32;
    uint32_t topmargin = 12;
    uint32_t bottommargin = 0;
};

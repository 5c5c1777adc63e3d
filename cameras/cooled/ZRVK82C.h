// The 6112 x 4120 colour cooled camera (type 4070). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK82C : public ZRVG3COOLBASE {
public:
    ZRVK82C();

    int32_t readmode = 0;
    uint32_t leftmargin = 4;
    uint32_t rightmargin = 28;
    uint32_t rightskip = 8;
    uint32_t topmargin = 40;
    uint32_t bottommargin = 40;
    uint32_t bottomskip = 0;
};

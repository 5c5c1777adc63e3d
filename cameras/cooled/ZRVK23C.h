// The 6280 x 4210 colour cooled camera (type 4069). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK23C : public ZRVG3COOLBASE {
public:
    ZRVK23C();

    int32_t readmode = 0;
    uint32_t leftmargin = 24;
    uint32_t rightmargin = 4;
    uint32_t topmargin = 34;
    uint32_t bottommargin = 34;
    int32_t osdmode = 0;
};

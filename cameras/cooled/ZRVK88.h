// The 6512 x 4870 cooled camera (type 4072). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK88 : public ZRVG3COOLBASE {
public:
    ZRVK88();

    int32_t readmode = 0;
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 0;
    uint32_t bottommargin = 0;
    uint32_t bottomskip = 0;
};

// The 3016 x 3028 mono cooled camera (type 4079). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK99M : public ZRVG3COOLBASE {
public:
    ZRVK99M();

    int32_t readmode = 0;
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t rightskip = 8;
    uint32_t topmargin = 20;
    uint32_t bottommargin = 0;
    uint32_t bottomskip = 0;
};

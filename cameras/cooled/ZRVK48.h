// The 1624 x 1136 cooled camera (type 4071). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK48 : public ZRVG3COOLBASE {
public:
    ZRVK48();

    int32_t readmode = 0;
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 0;
    uint32_t bottommargin = 0;
    uint32_t bottomskip = 0;
};

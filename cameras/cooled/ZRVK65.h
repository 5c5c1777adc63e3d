// The 4212 x 2850 cooled camera (type 4054), live-first, with its own DDR reader. Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK65 : public ZRVG3COOLBASE {
public:
    ZRVK65();

    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
    int32_t livemarginx = 48;
    int32_t livemarginy = 28;
};

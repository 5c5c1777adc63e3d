// The 14304 x 10748 cooled camera without a window command (type 4060). Constructed with its members; the
// operations keep the base bodies until the class is completed.
#pragma once

#include "cameras/usb3/ZRVG3COOLBASE.h"

class ZRVK58 : public ZRVG3COOLBASE {
public:
    ZRVK58();

    int32_t ApproxDDR = 0;
    int32_t ApproxDDR_Target = 0;
};

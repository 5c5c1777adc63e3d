// The cooled full-frame colour camera of 6056 x 4084 readout pixels (6036 x
// 4036 light-sensitive, 5.97 um; single frames read 4134 rows): the shared
// full-frame scheme with this sensor's numbers, its offset held at 200 and
// a pause after each colour gain. One model, ZRVK76C (types 4053 and 4074).
#pragma once

#include "cameras/usb3/ZRVG3FULLFRAMEBASE.h"

class ZRVG3K76BASE : public ZRVG3FULLFRAMEBASE {
public:
    ZRVG3K76BASE();
    uint32_t IsChipHasFunction(uint32_t controlId) override;
};

class ZRVK76C : public ZRVG3K76BASE {};

// The 3016 x 3028 colour cooled camera (type 4078): the later models' common
// operations with gain variant B; live frames show a region's part on the image
// inside every margin.
#pragma once

#include "cameras/cooled/LaterCooled.h"

class ZRVK54C : public cooled::LaterCooled<ZRVK54C> {
public:
    ZRVK54C();

    std::atomic<int32_t> readmode{0};
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t rightskip = 8;
    uint32_t topmargin = 20;
    uint32_t bottommargin = 0;
    uint32_t bottomskip = 0;

    static const cooled::LaterModel& Model();
};

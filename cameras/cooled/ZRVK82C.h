// The 6112 x 4120 colour cooled camera (type 4070): the later models' common
// operations with gain variant C; live frames show a region's part on the image
// inside every margin.
#pragma once

#include "cameras/cooled/LaterCooled.h"

class ZRVK82C : public cooled::LaterCooled<ZRVK82C> {
public:
    ZRVK82C();

    std::atomic<int32_t> readmode{0};
    uint32_t leftmargin = 4;
    uint32_t rightmargin = 28;
    uint32_t rightskip = 8;
    uint32_t topmargin = 40;
    uint32_t bottommargin = 40;
    uint32_t bottomskip = 0;

    static const cooled::LaterModel& Model();
};

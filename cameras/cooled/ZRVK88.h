// The 6512 x 4870 cooled camera (type 4072): the later models' common
// operations with gain variant D; it presents itself as mono, sets the readout
// speed and reads its FPGA version.
#pragma once

#include "cameras/cooled/LaterCooled.h"

class ZRVK88 : public cooled::LaterCooled<ZRVK88> {
public:
    ZRVK88();

    std::atomic<int32_t> readmode{0};
    uint32_t leftmargin = 0;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 0;
    uint32_t bottommargin = 0;
    uint32_t bottomskip = 0;

    static const cooled::LaterModel& Model();

    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t GetFPGAVersion(void* handle, uint8_t fpgaIndex, uint8_t* buffer) override;
};

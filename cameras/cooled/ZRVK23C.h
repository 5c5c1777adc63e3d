// The 6280 x 4210 colour cooled camera (type 4069): the later models' common
// operations with gain variant A, three read modes, the frame-number overlay,
// the burst slots and DDR buffering in live mode.
#pragma once

#include "cameras/cooled/LaterCooled.h"

class ZRVK23C : public cooled::LaterCooled<ZRVK23C> {
public:
    ZRVK23C();

    std::atomic<int32_t> readmode{0};
    uint32_t leftmargin = 24;
    uint32_t rightmargin = 4;
    uint32_t topmargin = 34;
    uint32_t bottommargin = 34;
    std::atomic<int32_t> osdmode{0};

    static const cooled::LaterModel& Model();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);

    uint32_t BurstModeStart(void* handle, uint16_t start) override;
    uint32_t BurstModeEnd(void* handle, uint16_t end) override;
    uint32_t EnableBurstCountFun(void* handle, uint8_t on) override;
    uint32_t EnableBurstMode(void* handle, uint8_t on) override;
    uint32_t ResetFrameCounter(void* handle) override;
    uint32_t SetBurstIDLE(void* handle) override;
    uint32_t ReleaseBurstIDLE(void* handle) override;
    uint32_t SetBurstModePatchNumber(void* handle, uint32_t value) override;
    uint32_t SetWriteFPGA(void* handle, uint8_t fpga, uint8_t reg, uint8_t value) override;
    uint32_t SetWriteCMOS(void* handle, uint8_t sensor, uint16_t reg, uint16_t value) override;
    uint32_t EnableImageOSD(void* handle, uint32_t on) override;
};

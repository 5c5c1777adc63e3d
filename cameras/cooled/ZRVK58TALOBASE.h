// The base of the 14304 x 10748 cooled 16-bit cameras (ZRVK58CTALO,
// ZRVK58MTALO): the family shape with eight read modes that select the gain
// switches, DDR buffering on in live mode, the frame-number overlay and a
// humidity sensor only. Never built by the factory.
#pragma once

#include "cameras/cooled/CooledFamily.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledProfile.h"

class ZRVK58TALOBASE : public cooled::CooledFamily<ZRVK58TALOBASE> {
public:
    ZRVK58TALOBASE();

    std::atomic<int32_t> readmode{0};
    uint32_t leftmargin = 58;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 92;
    uint32_t bottommargin = 0;
    std::atomic<int32_t> osdmode{0};
    uint8_t hasHumiditySensor = 0;

    static const cooled::CooledProfile& Profile();
    static const cooled::ReadModes& ReadModeTable();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ResetParameters(void* handle);

    uint32_t InitChipRegs(void* handle) override;
    uint16_t GetDDR(void* handle) override;
    double GetDDRBufferValue(void* handle) override;
    double GetDDRLevel(void* handle) override;
    uint32_t SetDDR(void* handle, double on) override;
};

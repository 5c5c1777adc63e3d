// The base of the 9600 x 6422 cooled 16-bit cameras (ZRVK42C, ZRVK42M):
// firmware command blocks, DDR single frames, live frames with a drop after
// a setting change, four read modes, the GPS header and OSD, humidity and
// pressure, the exposure-time thread. Never built by the factory.
#pragma once

#include "cameras/cooled/CooledFamily.h"
#include "cameras/cooled/CooledOps.h"
#include "cameras/cooled/CooledProfile.h"

class ZRVK42BASE : public cooled::CooledFamily<ZRVK42BASE> {
public:
    ZRVK42BASE();

    std::atomic<int32_t> readmode{0};
    std::atomic<int32_t> osdmode{0};
    uint32_t leftmargin = 24;
    uint32_t rightmargin = 0;
    uint32_t topmargin = 34;
    uint32_t bottommargin = 0;
    uint8_t hasHumiditySensor = 0;
    uint8_t hasPressureSensor = 0;

    static const cooled::CooledProfile& Profile();
    static const cooled::ReadModes& ReadModeTable();
    void PixelReAlignment(uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ReadSingleRaw(void* handle, uint32_t x, uint32_t y, uint32_t bits);
    uint32_t ResetParameters(void* handle);

    uint32_t InitChipRegs(void* handle) override;
    uint32_t GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) override;
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t GetChipPressure(void* handle, double* pressure) override;
    uint32_t SetGPSOn(void* handle, uint8_t on) override;
    uint32_t SetZORVEXAdvancedCommand(void* handle, uint32_t command, uint64_t a, uint64_t b, uint64_t c) override;
    uint32_t SetDDR(void* handle, double on) override;

protected:
    // The sensor areas for the bins in force.
    void SetAreasForBins();
};

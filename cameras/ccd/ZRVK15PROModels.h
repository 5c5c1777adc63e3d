// The two cameras on the interlaced 3328 x 2030 sensor whose line pairs come
// side by side in one transferred line, in groups of four: the host splits
// each group between an even and an odd line (1x1) or sums its samples
// (2x2: pairs, 4x4: fours).
#pragma once

#include "cameras/ccd/BaseAccessories.h"
#include "cameras/ccd/ZRVOLDBASE.h"

class SideBySideFieldCcd : public ZRVOLDBASE {
public:
    explicit SideBySideFieldCcd(const oldccd::Model& model);
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    // Sets the strip and answers 0xFFFFFFFF all the same.
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;

protected:
    uint64_t SamplesRead() const override;
};

class ZRVK15PRO : public SideBySideFieldCcd {
public:
    ZRVK15PRO();
};

// The same sensor without cancel commands or filter wheel of its own.
class ZRVK15 : public WithBaseAccessories<SideBySideFieldCcd> {
public:
    ZRVK15();
};

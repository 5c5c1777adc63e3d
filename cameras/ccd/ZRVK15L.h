// The interlaced colour CCD camera: in 1x1 the camera sends the lines of the
// first field, then those of the second, and the host weaves them; in 4x4
// the host sums the column pairs.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK15L : public ZRVOLDBASE {
public:
    ZRVK15L();
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
};

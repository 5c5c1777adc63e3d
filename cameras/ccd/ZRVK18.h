// The cooled monochrome 2112 x 2072 CCD camera: the family's three rows with
// the streamed cameras' conversion, the block sent as soon as the bin mode
// changes, cooler calls held off while a frame is read, and a focus strip
// cut on the host from a full 1x1 readout.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK18 : public ZRVOLDBASE {
public:
    ZRVK18();

    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipSpeed(void* handle, uint32_t speed) override;
    uint32_t SetChipBitsMode(void* handle, uint32_t bits) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
};

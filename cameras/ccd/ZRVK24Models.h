// The four-channel colour CCD cameras: each run of sample pairs is woven
// into two lines of an intermediate frame, from which the channel images are
// cut, two of them mirrored, and interleaved (1x1) or added (2x2, 4x4). The
// bins (1, 99) mark the focus strip, woven at half the width.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class FourChannelCcd : public ZRVOLDBASE {
public:
    FourChannelCcd(const oldccd::Model& model, const oldccd::FourChannelLayout& layout);
    void ConvertDataBIN11(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN22(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;
    void ConvertDataBIN44(uint8_t* data, uint32_t width, uint32_t height, uint16_t skipPixels) override;

protected:
    void ConvertFrame() override;
    uint64_t SamplesRead() const override;

private:
    const oldccd::FourChannelLayout& layout_;
};

class ZRVK24 : public FourChannelCcd {
public:
    ZRVK24();
};

class ZRVK64 : public FourChannelCcd {
public:
    ZRVK64();
};

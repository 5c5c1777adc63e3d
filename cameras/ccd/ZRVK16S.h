// The partial-readout CCD camera with a shutter: the region's lines are the
// only ones read (SKIP_TOP is its top), the samples come in host order, the
// block goes out twice, and the filter wheel takes [0x5A, n].
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class ZRVK16S : public ZRVOLDBASE {
public:
    ZRVK16S();
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
    uint32_t ControlShutter(void* handle, uint8_t state) override;

protected:
    void ConvertFrame() override {}
    uint64_t SamplesRead() const override { return CutRows(); }

private:
    // Reads `ysize` lines from `top` of the row, SKIP_BOTTOM counted from the
    // region's own line `y`; the region is cut at `left` of them.
    void Window(const oldccd::BinModeGeometry& row, uint32_t left, uint32_t top, uint32_t y, uint32_t xsize,
                uint32_t ysize);
};

namespace oldccd {

// The 3584-wide sensor's strip: Word20 0 and its own effective columns.
void SetSixteenStripAreas(ZRVOLDBASE& camera);

}  // namespace oldccd

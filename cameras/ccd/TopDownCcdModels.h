// The CCD cameras that read a region from the sensor's first line down to
// the region's last one, in host order: the host cuts the region at (x, y)
// from camx x (y + ysize). A region is checked on the bin row's full frame.
#pragma once

#include "cameras/ccd/ZRVOLDBASE.h"

class TopDownCcd : public ZRVOLDBASE {
public:
    explicit TopDownCcd(const oldccd::Model& model);
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;

protected:
    void ConvertFrame() override {}
    uint64_t SamplesRead() const override { return CutRows(); }
    // The row function: the row's block fields and areas, lines down to the region's bottom.
    void ApplyRow(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize);
    uint32_t Factor(uint32_t xbin, uint32_t ybin) const;
    // The frame mode, skips and constants of a row read from the top.
    void LeaveStrip();
};

class ZRVK13 : public TopDownCcd {
public:
    ZRVK13();
};

class ZRVK20 : public TopDownCcd {
public:
    ZRVK20();
};

// Any other factor pair reads the whole frame binned on the sensor (the
// generic row); factors that do not fit the block's byte, 0 among them, are
// refused.
class ZRVK77 : public TopDownCcd {
public:
    ZRVK77();
    uint32_t SetChipBinMode(void* handle, uint32_t xbin, uint32_t ybin) override;
    uint32_t SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) override;

private:
    bool Generic() const { return !(camxbin == camybin && camxbin <= 4); }
    void ApplyGenericRow();
};

class ZRVK16T : public TopDownCcd {
public:
    ZRVK16T();
    uint32_t SetFocusSetting(void* handle, uint32_t x, uint32_t y) override;
};

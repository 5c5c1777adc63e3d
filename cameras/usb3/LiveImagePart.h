// The part of a region that live video shows on the cameras whose live image
// is smaller than the image regions are given in (the single frames' image,
// after an init for single frames): a live frame is the region cut to the
// live image, in whole bins.
#pragma once

#include <cstdint>

namespace liveimage {

// Unbinned pixels of one readout.
struct Rect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

// The bins of `region` (counted from its corner) that lie whole on `live`;
// empty when none does.
Rect PartOn(const Rect& region, const Rect& live, uint32_t xbin, uint32_t ybin);

}  // namespace liveimage

#include "cameras/usb3/LiveImagePart.h"

namespace liveimage {
namespace {

struct Span {
    uint32_t start = 0, size = 0;
};

// The bins of [start, start + size) from its start on that lie in
// [from, from + length); 64-bit, so that no sum wraps.
Span binsOn(uint32_t start, uint32_t size, uint32_t from, uint32_t length, uint32_t bin) {
    const uint64_t b = bin != 0 ? bin : 1;
    const uint64_t end = uint64_t(start) + size, last = uint64_t(from) + length;
    const uint64_t first = start >= from ? start : start + (from - start + b - 1) / b * b;
    const uint64_t stop = end <= last ? end : last <= start ? start : start + (last - start) / b * b;
    if (stop <= first) return {};
    return {static_cast<uint32_t>(first), static_cast<uint32_t>(stop - first)};
}

}  // namespace

Rect PartOn(const Rect& region, const Rect& live, uint32_t xbin, uint32_t ybin) {
    const Span x = binsOn(region.x, region.width, live.x, live.width, xbin);
    const Span y = binsOn(region.y, region.height, live.y, live.height, ybin);
    if (x.size == 0 || y.size == 0) return {};
    return {x.start, y.start, x.size, y.size};
}

}  // namespace liveimage

#include "cameras/ccd/CcdConvert.h"

#include <cstddef>

namespace ccd {
namespace {

inline uint16_t bigEndian(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline void putLittle(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Output sample i never lies past input sample skip + i (or skip + 2i), so a
// forward pass converts in place without a copy. The fit is counted in the
// samples the buffer holds, which no product of 32-bit sizes wraps.
bool ConvertCcdFrame(uint8_t* data, uint64_t capacity, uint32_t width, uint32_t height, uint16_t skipPixels,
                     CcdConversion conversion) {
    const uint64_t out = uint64_t(width) * height;
    const uint64_t held = capacity / 2;
    if (data == nullptr || skipPixels > held) return false;
    const uint64_t room = held - skipPixels;
    if (out > (conversion == CcdConversion::PairMean ? room / 2 : room)) return false;
    const uint8_t* src = data + size_t(skipPixels) * 2;
    if (conversion == CcdConversion::Swap) {
        for (size_t i = 0; i < out; ++i) putLittle(data + 2 * i, bigEndian(src + 2 * i));
    } else {
        for (size_t i = 0; i < out; ++i) {
            const uint32_t a = bigEndian(src + 4 * i), b = bigEndian(src + 4 * i + 2);
            putLittle(data + 2 * i, static_cast<uint16_t>((a + b) / 2));
        }
    }
    return true;
}

}  // namespace ccd

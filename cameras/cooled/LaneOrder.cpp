#include "cameras/cooled/LaneOrder.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/Log.h"

namespace cooled {
namespace {

constexpr uint32_t PAIR_WIDTH = 2112, PAIR_GROUPS = 528, PAIR_LANES = 8;

std::unique_ptr<uint8_t[]> Scratch(size_t bytes, const char* name) {
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[bytes]);
    if (area == nullptr) ZLOG("ZORVEX|cooled|%s|no scratch of %d bytes, frame left as it came", name, int(bytes));
    return area;
}

}  // namespace

void ZRVK36PixelReAlignment(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits) {
    if (raw == nullptr || width != PAIR_WIDTH) return;
    const size_t sample = bits == 8 ? 1 : 2;
    const size_t pairBytes = 2 * size_t(width) * sample;
    const std::unique_ptr<uint8_t[]> scratch = Scratch(pairBytes, "ZRVK36PixelReAlignment");
    if (scratch == nullptr) return;
    for (uint32_t pair = 0; pair < height / 2; ++pair) {
        uint8_t* rows = raw + pair * pairBytes;
        std::memcpy(scratch.get(), rows, pairBytes);
        for (uint32_t n = 0; n < PAIR_GROUPS; ++n) {
            for (uint32_t j = 0; j < PAIR_LANES; ++j) {
                const size_t out = (j % 2) * size_t(width) + (j / 2) * PAIR_GROUPS + n;
                std::memcpy(rows + out * sample, scratch.get() + (size_t(n) * PAIR_LANES + j) * sample, sample);
            }
        }
    }
}

}  // namespace cooled

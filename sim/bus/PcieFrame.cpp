#include "sim/bus/PcieFrame.h"

#include <algorithm>
#include <cstring>

#include "sim/bus/PixelCode.h"

namespace sim {
namespace {

// Image bytes [offset, offset + n) of the frame, walking the pixels in row
// order so that a 15 MiB block costs one pass without divisions.
void writeImage(const PcieFrame& f, uint64_t offset, uint8_t* out, uint64_t n) {
    const uint32_t bytesPerPixel = f.depth / 8;
    uint64_t pixel = offset / bytesPerPixel;
    uint32_t x = static_cast<uint32_t>(pixel % f.width);
    uint32_t y = static_cast<uint32_t>(pixel / f.width);
    auto advance = [&] {
        if (++x == f.width) {
            x = 0;
            ++y;
        }
    };
    uint64_t i = 0;
    if (bytesPerPixel == 1) {
        for (; i < n; ++i, advance()) out[i] = pixel8(x, y, f.number);
        return;
    }
    if (offset % 2 != 0) {
        out[i++] = static_cast<uint8_t>(pixel16(x, y, f.number) >> 8);
        advance();
    }
    for (; i + 2 <= n; i += 2, advance()) {
        const uint16_t v = pixel16(x, y, f.number);
        out[i] = static_cast<uint8_t>(v);
        out[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (i < n) out[i] = static_cast<uint8_t>(pixel16(x, y, f.number));
}

void putLe(uint8_t* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void PcieFrame::write(uint64_t offset, uint8_t* destination, uint64_t n) const {
    uint8_t head[kPcieHeadBytes];
    std::memcpy(head, kPcieHead, sizeof kPcieHead);
    putLe(head + 8, number, 4);
    putLe(head + 12, width, 2);
    putLe(head + 14, height, 2);
    const uint64_t imageEnd = kPcieHeadBytes + imageBytes();
    const uint64_t tailEnd = imageEnd + kPcieTailBytes;

    uint64_t pos = offset;
    const uint64_t end = offset + n;
    while (pos < end) {
        uint64_t k;
        if (pos < kPcieHeadBytes) {
            k = std::min<uint64_t>(end, kPcieHeadBytes) - pos;
            std::memcpy(destination, head + pos, k);
        } else if (pos < imageEnd) {
            k = std::min(end, imageEnd) - pos;
            writeImage(*this, pos - kPcieHeadBytes, destination, k);
        } else if (pos < tailEnd) {
            k = std::min(end, tailEnd) - pos;
            std::memcpy(destination, kPcieTail + (pos - imageEnd), k);
        } else {
            k = end - pos;
            std::memset(destination, 0, k);
        }
        destination += k;
        pos += k;
    }
}

std::vector<uint8_t> PcieFrame::block(uint64_t index) const {
    std::vector<uint8_t> bytes(kPcieBlockBytes);
    write(index * kPcieBlockBytes, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace sim

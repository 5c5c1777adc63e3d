// A large sensor's frame is tens of millions of samples, written for every
// frame a simulated camera sends: the loops keep the layout in locals (each
// byte stored could alias it) and work out places without a division per
// sample.
#include "sim/usb3/FrameWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/bus/PixelCode.h"

namespace sim {
namespace {

// Calls put(s, col, row) for arrival samples s = 0 .. samples - 1 in order.
template <class Put>
void forEachPlace(size_t samples, uint32_t cols, uint32_t period, const SamplePlaceFn& place, Put put) {
    if (period == 0 || cols == 0 || period % cols != 0) {
        for (size_t s = 0; s < samples; ++s) {
            uint32_t col = 0, row = 0;
            place(static_cast<uint32_t>(s), &col, &row);
            put(s, col, row);
        }
        return;
    }
    const size_t first = std::min<size_t>(period, samples);
    std::vector<uint32_t> cols0(first), rows0(first);
    for (size_t t = 0; t < first; ++t) place(static_cast<uint32_t>(t), &cols0[t], &rows0[t]);
    const uint32_t* const col = cols0.data();
    const uint32_t* const row = rows0.data();
    const uint32_t rowsPerPeriod = period / cols;
    uint32_t firstRow = 0;
    for (size_t start = 0; start < samples; start += period, firstRow += rowsPerPeriod) {
        const size_t n = std::min<size_t>(period, samples - start);
        for (size_t t = 0; t < n; ++t) put(start + t, col[t], firstRow + row[t]);
    }
}

}  // namespace

void writeFrame(const Usb3FrameLayout& l, uint32_t frame, uint8_t* out, size_t limit) {
    const bool wide = l.depth == 16;
    const size_t bytesPerSample = wide ? 2 : 1;
    const size_t rowBytes = size_t(l.cols) * bytesPerSample;
    const uint32_t leadCols = l.leadCols, x0 = l.originX;
    const uint16_t mask = msbMask(l.significantBits);
    std::memset(out, 0, std::min(limit, size_t(l.leadRows) * rowBytes));
    for (uint32_t r = l.leadRows; r < l.rows; ++r) {
        const size_t rowStart = size_t(r) * rowBytes;
        if (rowStart >= limit) return;
        uint8_t* const p = out + rowStart;
        const size_t samples = std::min<size_t>(l.cols, (limit - rowStart) / bytesPerSample);
        std::memset(p, 0, std::min<size_t>(leadCols, samples) * bytesPerSample);
        const uint32_t y = l.originY + (r - l.leadRows);
        if (!wide) {
            for (size_t c = leadCols; c < samples; ++c) p[c] = pixel8(x0 + static_cast<uint32_t>(c - leadCols), y, frame);
            continue;
        }
        // pixelMsb along the row, a step a column, stored big-endian.
        const uint32_t step = pixel16(1, 0, 0);
        const uint32_t atColumnZero = pixel16(x0, y, frame) - step * leadCols;
        for (size_t c = leadCols; c < samples; ++c) {
            const uint16_t v = static_cast<uint16_t>(atColumnZero + step * static_cast<uint32_t>(c)) & mask;
            const uint16_t bigEndian = static_cast<uint16_t>(v << 8 | v >> 8);
            std::memcpy(p + 2 * c, &bigEndian, sizeof bigEndian);
        }
    }
}

void writeInterleaved(const Usb3FrameLayout& l, uint32_t period, const SamplePlaceFn& place, uint32_t frame,
                      uint8_t* out, size_t limit) {
    const bool wide = l.depth == 16;
    const size_t samples = std::min<size_t>(size_t(l.cols) * l.rows, limit / (wide ? 2 : 1));
    const uint32_t x0 = l.originX, y0 = l.originY, bits = l.significantBits;
    if (wide) {
        forEachPlace(samples, l.cols, period, place, [out, frame, x0, y0, bits](size_t s, uint32_t col, uint32_t row) {
            const uint16_t v = pixelMsb(x0 + col, y0 + row, frame, bits);
            out[2 * s] = static_cast<uint8_t>(v >> 8);
            out[2 * s + 1] = static_cast<uint8_t>(v);
        });
    } else {
        forEachPlace(samples, l.cols, period, place, [out, frame, x0, y0](size_t s, uint32_t col, uint32_t row) {
            out[s] = pixel8(x0 + col, y0 + row, frame);
        });
    }
}

}  // namespace sim

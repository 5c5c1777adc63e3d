#include "tests/support/FramePattern.h"

#include "sim/camera/FrameTimes.h"

namespace test {

SampleRule binnedSensor(uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0, uint32_t y0) {
    return [=](uint32_t i, uint32_t j, uint32_t n) {
        return binnedSample(x0 + i * bin, y0 + j * bin, n, bits, significant, bin);
    };
}

SampleRule binnedSensorAfterLead(uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0, uint32_t y0,
                                 const LeadArea& lead, bool live) {
    return [=](uint32_t i, uint32_t j, uint32_t n) {
        uint32_t sum = 0, bytes = 0;
        for (uint32_t b = 0; b < bin; ++b) {
            for (uint32_t a = 0; a < bin; ++a) {
                const uint32_t x = x0 + i * bin + a, y = y0 + j * bin + b;
                if (x < lead.cols || y < lead.rows) continue;
                const uint32_t v = sensorSample(x - lead.cols, y - lead.rows, n, lead.hostEight ? 16 : bits, significant);
                sum += v;
                bytes += v >> 8;
            }
        }
        if (bits == 16 || !lead.hostEight) return std::min(sum, binnedTop(bits, significant));
        return live ? std::min(bytes, 0xFFu) : std::min(sum, 0xFFFFu) >> 8;
    };
}

namespace {

// Every sample of the picture not overwritten is expect(i, j, n); stops at
// the first that is not.
bool showsFrame(const Picture& p, uint32_t n, const SampleRule& expect, const Overwritten& overwritten) {
    const bool eight = p.bpp == 8;
    for (uint32_t j = 0; j < p.height; ++j) {
        const uint8_t* row = p.data.data() + size_t(j) * p.width * (eight ? 1 : 2);
        for (uint32_t i = 0; i < p.width; ++i) {
            const uint32_t v = eight ? row[i] : uint32_t(row[2 * i] | row[2 * i + 1] << 8);
            // Asked only of a differing sample: an overwritten-rule is often
            // costlier than the sample's own.
            if (v != expect(i, j, n) && !(overwritten && overwritten(i, j))) return false;
        }
    }
    return true;
}

}  // namespace

int64_t frameOf(const Picture& p, uint32_t made, const SampleRule& expect, const Overwritten& overwritten) {
    if (p.data.size() < size_t(p.width) * p.height * (p.bpp == 8 ? 1 : 2)) return -1;  // a short picture is none
    const bool noted = p.madeAtRead != 0;
    if (noted) made = std::min(made, p.madeAtRead);
    sim::FrameTime sent;
    for (uint32_t n = made; n-- > 0;) {
        if (showsFrame(p, n, expect, overwritten) && (!noted || sim::frameTime(n, &sent))) return n;
    }
    return -1;
}

}  // namespace test

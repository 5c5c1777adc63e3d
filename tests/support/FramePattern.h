// The coordinate pattern of simulated pixels as a delivered picture shows it:
// the sample a cropped, binned region of frame n holds, and which of the
// camera's frames a picture is. The tests keep their own copy of the pattern,
// so a change to the simulator's fails a test instead of moving what the
// tests expect. The sample rules are inline: the host program's test, which
// links none of the library, uses them too.
// The frame search and the binned rule live in FramePattern.cpp, compiled
// optimised in every build, since a large sensor's picture is tens of
// millions of samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace test {

// A delivered picture: 8-bit samples, or 16-bit little-endian ones.
struct Picture {
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    std::vector<uint8_t> data;
    // The frames the camera had begun when the read returned, where the
    // reader noted them for a camera that records the frames it sends
    // (sim/camera/FrameTimes.h); 0: not noted.
    uint32_t madeAtRead = 0;
    uint32_t sample(uint32_t x, uint32_t y) const {
        const size_t i = size_t(y) * width + x;
        return bpp == 8 ? data[i] : uint32_t(data[2 * i] | data[2 * i + 1] << 8);
    }
};

// A region in binned pixels, as SetZORVEXResolution takes it.
struct Region {
    uint32_t x, y, xsize, ysize;
};

// Depth, binning and region of one frame.
struct FrameRow {
    uint32_t bits, bin;
    Region region;
};

// Sample (x, y) of frame n, 16-bit.
inline uint16_t pixel16(uint32_t x, uint32_t y, uint32_t n) { return uint16_t(31 * x + 1009 * y + 7919 * n); }

// Sample (x, y) of frame n, 8-bit: quadratic in the position, so that no
// shift of the picture is another frame's picture.
inline uint8_t pixel8(uint32_t x, uint32_t y, uint32_t n) {
    return uint8_t(x * x + 37 * x * y + y * y + 3 * x + 7 * y + 11 * n);
}

// pixel16 with `bits` significant bits at its top, the low bits 0.
inline uint16_t pixelMsb(uint32_t x, uint32_t y, uint32_t n, uint32_t bits) {
    const uint32_t low = bits >= 16 ? 0 : 16 - bits;
    return uint16_t(pixel16(x, y, n) >> low << low);
}

// Sensor pixel (x, y) of frame n: 8-bit, or `significant` bits at the top of
// a 16-bit sample.
inline uint32_t sensorSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits, uint32_t significant) {
    return bits == 8 ? pixel8(x, y, n) : pixelMsb(x, y, n, significant);
}

// The largest value a binned sample holds: 255, or the top of the
// significant bits of a 16-bit sample (the bits below them stay 0).
inline uint32_t binnedTop(uint32_t bits, uint32_t significant) {
    return bits == 8 ? 0xFFu : (0xFFFFu >> (16 - significant)) << (16 - significant);
}

// Software binning: the sum of the bin x bin block from sensor pixel (x, y)
// on, held at binnedTop.
inline uint32_t binnedSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits, uint32_t significant,
                             uint32_t bin) {
    uint32_t sum = 0;
    for (uint32_t b = 0; b < bin; ++b)
        for (uint32_t a = 0; a < bin; ++a) sum += sensorSample(x + a, y + b, n, bits, significant);
    return std::min(sum, binnedTop(bits, significant));
}

// What sample (i, j) of a picture is in frame n.
using SampleRule = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;
// Samples (i, j) the camera wrote over (a header, a frame number): not checked.
using Overwritten = std::function<bool(uint32_t, uint32_t)>;

// Sample (i, j) of a picture binned bin x bin from sensor pixel (x0, y0) on.
SampleRule binnedSensor(uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0, uint32_t y0);

// The same of a raw frame whose first `leadCols` columns and `leadRows` rows
// are no sensor pixels (zeros), the sensor's pattern starting after them.
// `hostEight`: 8-bit pictures made on the host from 16-bit samples, `live`
// ones binning the samples' high bytes, single ones the samples.
struct LeadArea {
    uint32_t cols = 0, rows = 0;
    bool hostEight = false;
};
SampleRule binnedSensorAfterLead(uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0, uint32_t y0,
                                 const LeadArea& lead, bool live);

// The first `bytes` bytes of the picture.
inline Overwritten leadingBytes(const Picture& p, size_t bytes) {
    return [&p, bytes](uint32_t i, uint32_t j) { return (size_t(j) * p.width + i) * p.bpp / 8 < bytes; };
}

// The newest of the first `made` frames whose pattern the picture shows:
// every sample not overwritten is expect(i, j, n). -1 when none is. Of a
// picture whose read noted the frames made, only those begun before the
// read that the camera sent: 8-bit samples repeat every 256 frames, and on
// a loaded host a fast clock runs that many past, sent or dropped, before
// the picture is looked up.
int64_t frameOf(const Picture& p, uint32_t made, const SampleRule& expect, const Overwritten& overwritten = nullptr);

}  // namespace test

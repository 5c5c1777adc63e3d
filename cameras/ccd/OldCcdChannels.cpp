// The readouts of the multi-field and four-channel older CCD cameras. A body
// that cannot run in place builds in the scratch (the camera's region
// buffer, free until the region is cut from the converted frame), zeroed
// first so that a position no sample reaches reads 0; no frame takes memory
// of its own. A scratch too small for the body leaves the frame as it came
// (logged).
#include <algorithm>
#include <cstring>

#include "cameras/ccd/OldCcdKit.h"
#include "core/Log.h"

namespace oldccd {
namespace {

uint16_t capped(uint32_t sum) { return static_cast<uint16_t>(std::min<uint32_t>(sum, 0xFFFF)); }

// Sample i of the frame buffer, little-endian.
void putSample(uint8_t* data, size_t i, uint16_t v) {
    data[2 * i] = static_cast<uint8_t>(v);
    data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t sampleAt(const uint8_t* data, size_t i) { return static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8); }

// `count` samples in host order to the start of the frame buffer.
void putImage(uint8_t* data, const uint16_t* image, size_t count) {
    for (size_t i = 0; i < count; ++i) putSample(data, i, image[i]);
}

// The scratch as `count` zeroed samples; null when it holds fewer or is the
// frame buffer itself.
uint16_t* zeroedSamples(const uint8_t* data, const Scratch& scratch, size_t count, const char* body) {
    if (scratch.bytes == nullptr || scratch.bytes == data || count > scratch.size / 2) {
        ZLOG("ZORVEX|oldccd|%s|no room for %llu samples, frame left as it came", body,
             static_cast<unsigned long long>(count));
        return nullptr;
    }
    std::memset(scratch.bytes, 0, count * 2);
    return reinterpret_cast<uint16_t*>(scratch.bytes);
}

// Sample (m, n) of a channel image of `height` lines cut at `cut`.
uint16_t channelAt(const uint16_t* frame, uint32_t width, const ChannelCut& cut, uint32_t height, uint32_t m,
                   uint32_t n) {
    const uint32_t line = cut.y + (cut.mirrored ? height - 1 - m : m);
    return frame[size_t(line) * width + cut.x + n];
}

// The intermediate frame in the scratch; null when it does not fit.
const uint16_t* intermediate(const uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip,
                             const Scratch& scratch, const char* body) {
    uint16_t* frame = zeroedSamples(data, scratch, size_t(layout.width) * lines, body);
    if (frame != nullptr) WeavePairs(data, skip, layout.width, lines / 2, layout.shifted, frame);
    return frame;
}

}  // namespace

void WeaveTwoFields(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, const Scratch& scratch) {
    const uint8_t* s = data + size_t(skip) * 2;
    const uint32_t half = height / 2;
    const size_t count = size_t(width) * height;
    uint16_t* image = zeroedSamples(data, scratch, count, "WeaveTwoFields");
    if (image == nullptr) return;
    for (uint32_t k = 0; k < half; ++k) {
        for (uint32_t c = 0; c < width; ++c) {
            image[size_t(2 * k) * width + c] = BigEndianAt(s, size_t(k) * width + c);
            image[size_t(2 * k + 1) * width + c] = BigEndianAt(s, size_t(half + k) * width + c);
        }
    }
    putImage(data, image, count);
}

void SwapSkipPairSums(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip) {
    SwapSkipSums(data, width, height, skip, 2);
}

// Pixel i reads samples n i .. n i + n - 1 past the skip, never before its
// own place: the pass runs in place.
void SwapSkipSums(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, uint32_t n) {
    const uint8_t* from = data + size_t(skip) * 2;
    const size_t pixels = size_t(width) * height;
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t sum = 0;
        for (uint32_t j = 0; j < n; ++j) sum += BigEndianAt(from, n * i + j);
        const uint16_t v = capped(sum);
        data[2 * i] = static_cast<uint8_t>(v);
        data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void SplitGroupsOfFour(uint8_t* data, uint32_t width, uint32_t height, uint32_t skip, const Scratch& scratch) {
    const uint8_t* t = data + size_t(skip) * 2;
    const size_t count = size_t(width) * height;
    uint16_t* image = zeroedSamples(data, scratch, count, "SplitGroupsOfFour");
    if (image == nullptr) return;
    const uint32_t groups = width / 2;
    for (uint32_t m = 0; m < height / 2; ++m) {
        const size_t line = size_t(m) * 2 * width;
        uint16_t* even = image + size_t(2 * m) * width;
        uint16_t* odd = even + width;
        for (uint32_t k = 0; k < groups; ++k) {
            even[2 * k] = BigEndianAt(t, line + 4 * k + 2);
            even[2 * k + 1] = BigEndianAt(t, line + 4 * k + 3);
        }
        for (uint32_t k = 0; k < groups; ++k) {
            *(odd + 2 * k - 1) = BigEndianAt(t, line + 4 * k);  // k = 0: the even line's last position
            odd[2 * k] = BigEndianAt(t, line + 4 * k + 1);
        }
    }
    putImage(data, image, count);
}

uint32_t LinesCut(const FourChannelLayout& layout, uint32_t factor) {
    uint32_t lines = 0;
    auto reach = [&lines](const ChannelCut& cut, uint32_t height) { lines = std::max(lines, cut.y + height); };
    if (factor == 1) {
        for (const ChannelCut& cut : layout.full) reach(cut, layout.channelHeight);
    } else if (factor == 2) {
        reach(layout.left2, layout.binnedHeight2);
        reach(layout.right2, layout.binnedHeight2);
    } else {
        reach(layout.left4, layout.binnedHeight4);
        reach(layout.right4, layout.binnedHeight4);
    }
    return lines;
}

// No pairs, no runs: the shifted weave's last B would lie before the run.
void WeavePairs(const uint8_t* data, uint32_t skip, uint32_t pairs, uint32_t groups, bool shifted, uint16_t* out) {
    if (pairs == 0) return;
    const uint8_t* t = data + size_t(skip) * 2;
    for (uint32_t g = 0; g < groups; ++g) {
        const size_t run = size_t(g) * 2 * pairs;
        uint16_t* even = out + size_t(2 * g) * pairs;
        uint16_t* odd = even + pairs;
        for (uint32_t j = 0; j < pairs; ++j) {
            const uint16_t a = BigEndianAt(t, run + 2 * j), b = BigEndianAt(t, run + 2 * j + 1);
            if (shifted) {
                // B one position on; the last B opens the odd line, over A_0.
                if (j + 1 < pairs) even[j + 1] = b;
                odd[j] = a;
            } else {
                even[j] = a;
                odd[j] = b;
            }
        }
        if (shifted) odd[0] = BigEndianAt(t, run + 2 * (pairs - 1) + 1);
    }
}

// The intermediate frame holds every sample the image takes, so the image
// is written straight into the frame buffer, every position of it.
void FourChannelFull(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip,
                     const Scratch& scratch) {
    const uint16_t* frame = intermediate(data, layout, lines, skip, scratch, "FourChannelFull");
    if (frame == nullptr) return;
    const uint32_t w = layout.channelWidth, h = layout.channelHeight, out = 2 * w;
    for (uint32_t m = 0; m < h; ++m) {
        for (uint32_t n = 0; n < w; ++n) {
            for (uint32_t c = 0; c < 4; ++c) {
                putSample(data, size_t(2 * m + c / 2) * out + 2 * n + c % 2,
                          channelAt(frame, layout.width, layout.full[c], h, m, n));
            }
        }
    }
}

// The sums go straight into the frame buffer; the column pairs then in
// place (sample k reads 2k and 2k + 1, which no earlier step wrote).
void FourChannelBinned(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip, bool pairs,
                       const Scratch& scratch) {
    const uint16_t* frame = intermediate(data, layout, lines, skip, scratch, "FourChannelBinned");
    if (frame == nullptr) return;
    const uint32_t w = layout.channelWidth, h = pairs ? layout.binnedHeight4 : layout.binnedHeight2;
    const ChannelCut& left = pairs ? layout.left4 : layout.left2;
    const ChannelCut& right = pairs ? layout.right4 : layout.right2;
    for (uint32_t m = 0; m < h; ++m) {
        for (uint32_t n = 0; n < w; ++n) {
            putSample(data, size_t(m) * w + n,
                      capped(uint32_t(channelAt(frame, layout.width, left, h, m, n)) +
                             channelAt(frame, layout.width, right, h, m, n)));
        }
    }
    if (!pairs) return;
    const size_t count = size_t(w) * h / 2;
    for (size_t k = 0; k < count; ++k) {
        putSample(data, k, capped(uint32_t(sampleAt(data, 2 * k)) + sampleAt(data, 2 * k + 1)));
    }
}

void FourChannelStrip(uint8_t* data, const FourChannelLayout& layout, uint32_t lines, uint32_t skip,
                      const Scratch& scratch) {
    const uint32_t half = layout.width / 2;
    const size_t count = size_t(half) * 2 * lines;
    uint16_t* image = zeroedSamples(data, scratch, count, "FourChannelStrip");
    if (image == nullptr) return;
    WeavePairs(data, skip, half, lines, layout.shifted, image);
    putImage(data, image, count);
}

}  // namespace oldccd

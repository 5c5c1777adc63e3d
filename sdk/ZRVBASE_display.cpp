// Display conversions of ZRVBASE: the linear 16-to-8-bit stretch and the small
// histogram picture.
#include <algorithm>
#include <cstring>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "sdk/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr size_t BLOCK = 32;  // constant inner trip count, so -O2 vectorises it

// q = trunc((v - black) / step) with step = span / 256 is the integer quotient
// Q = floor(256 (v - black) / span) (the double quotient cannot round across
// an integer). The reciprocal is biased up by 2^-20 so that the single-
// precision product y satisfies Q <= trunc(y) <= Q + 1 for 0 <= v - black <=
// span; the exact product trunc(y) * step (under 2^24 in magnitude) tells
// whether to take one back. Below black q is negative and clamps to 0; above
// white it stays at least 255.
inline uint8_t stretchOne(uint16_t s, float r, float step, float fblack) {
    const float v = float(int(s)) - fblack;
    int q = int(v * r);
    q -= int(float(q) * step > v);
    q = q < 0 ? 0 : q;
    return uint8_t(q > 255 ? 255 : q);
}

void stretchRising(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t n, int black, int span) {
    const float r = float(256.0 / span * (1.0 + 1.0 / (1 << 20)));
    const float step = float(span) / 256.0f, fblack = float(black);
    size_t i = 0;
    for (; i + BLOCK <= n; i += BLOCK)
        for (size_t j = 0; j < BLOCK; ++j) dst[i + j] = stretchOne(src[i + j], r, step, fblack);
    for (; i < n; ++i) dst[i] = stretchOne(src[i], r, step, fblack);
}

// White below black: the quotient is never positive; it truncates to 0 while
// 256 (v - black) < -span and maps to 255 beyond.
void stretchFalling(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t n, int black, int span) {
    for (size_t i = 0; i < n; ++i) {
        const int v = int(src[i]) - black;
        dst[i] = v > 0 && v * 256 >= -span ? 255 : 0;
    }
}

constexpr int HIST_W = 256, HIST_H = 100;
constexpr int OUT_W = 192, OUT_H = 130;

}  // namespace

void ZRVBASE::Bit16To8_Stretch(const uint16_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint16_t black,
                               uint16_t white) {
    ZLOG("ZORVEX|ZRVBASE|Bit16To8_Stretch|Bit16To8_Stretch");
    if (!src || !dst) return;
    const size_t n = size_t(width) * height;
    int span = int(white) - int(black);
    if (span == 0) span = 256;  // a step of 1.0
    if (span > 0)
        stretchRising(src, dst, n, black, span);
    else
        stretchFalling(src, dst, n, black, span);
}

void ZRVBASE::HistInfo(uint32_t width, uint32_t height, const uint8_t* frame16, uint8_t* out) {
    ZLOG("ZORVEX|ZRVBASE|HistInfo|HistInfo");
    if (!frame16 || !out) return;
    const size_t n = size_t(width) * height;
    uint64_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[frame16[2 * i + 1]];
    uint64_t max = *std::max_element(count, count + 255);
    if (max == 0) max = 1;
    try {
        cv::Mat picture(HIST_H, HIST_W, CV_8UC3, cv::Scalar(0, 0, 0));
        for (int i = 0; i < HIST_W; ++i) {
            // A line from row 100 - height down to row 100, clipped to the picture.
            const uint64_t bar = count[i] * 256 / max;
            const int top = bar >= uint64_t(HIST_H) ? 0 : HIST_H - int(bar);
            cv::line(picture, cv::Point(i, top), cv::Point(i, HIST_H), cv::Scalar(0, 0, 255), 1, cv::LINE_8);
        }
        cv::Mat small;
        cv::resize(picture, small, cv::Size(OUT_W, OUT_H), 0, 0, cv::INTER_CUBIC);
        if (small.isContinuous() && small.total() * small.elemSize() == size_t(OUT_W) * OUT_H * 3)
            std::memcpy(out, small.data, size_t(OUT_W) * OUT_H * 3);
    } catch (const std::exception& e) {
        ZLOG("ZORVEX|ZRVBASE|HistInfo|%s", e.what());
    }
}

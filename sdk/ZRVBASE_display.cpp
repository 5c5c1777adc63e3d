// Display conversions of ZRVBASE: the linear 16-to-8-bit stretch and the small
// histogram picture.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/Log.h"
#include "sdk/Simd.h"
#include "sdk/ZRVBASE.h"

namespace {

// q = trunc((v - black) / step) with step = span / 256 (0 < span < 2^16) is
// the integer quotient Q = floor(256 d / span) of d = v - black: the double
// quotient cannot round across an integer. One single-precision rounding of
// 256 d / span gives Q as well. The reciprocal is split into hi, with 8
// significant bits so that d * hi is exact (|d| < 2^16), and the rest lo, under
// 2^-7 of it: d * hi + d * lo is within 2^-29 relative of 256 d / span before
// its one rounding. Up to white that is 2^-21 at most; with half a unit in the
// last place (2^-17 at most) it stays short of the 1 / span > 2^-16 by which a
// quotient below an integer misses it, and an integer quotient rounds to
// itself. Below black q is negative (0), above white at least 256 (255).
struct Reciprocal {
    float hi, lo, black;
    Reciprocal(int blackLevel, int span) : black(float(blackLevel)) {
        const double r = 256.0 / span;
        int e;
        std::frexp(r, &e);
        const double top = std::ldexp(std::floor(std::ldexp(r, 8 - e)), e - 8);
        hi = float(top);
        lo = float(r - top);
    }
};

inline uint8_t stretchOne(uint16_t s, const Reciprocal& k) {
    const float d = float(int(s)) - k.black;
    const int q = int(d * k.hi + d * k.lo);
    return uint8_t(q < 0 ? 0 : q > 255 ? 255 : q);
}

void stretchRising(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t n, int black, int span) {
    const Reciprocal k(black, span);
    size_t i = 0;
    for (; i + simd::BLOCK <= n; i += simd::BLOCK)
        for (size_t j = 0; j < simd::BLOCK; ++j) dst[i + j] = stretchOne(src[i + j], k);
    for (; i < n; ++i) dst[i] = stretchOne(src[i], k);
}

// The AVX2 form of stretchRising, in intrinsics: GCC narrows the 32-bit
// quotients by clamping and masking every vector, 1.6 times slower in all; the
// saturating packs clamp to 0 .. 255 by themselves.
__attribute__((target("avx2"))) inline __m256i stretch8(const uint16_t* src, __m256 hi, __m256 lo, __m256 black) {
    const __m256i s = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    const __m256 d = _mm256_sub_ps(_mm256_cvtepi32_ps(s), black);
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(d, hi), _mm256_mul_ps(d, lo)));
}

__attribute__((target("avx2"))) void stretchRisingAvx2(const uint16_t* __restrict src, uint8_t* __restrict dst,
                                                       size_t n, int black, int span) {
    const Reciprocal k(black, span);
    const __m256 hi = _mm256_set1_ps(k.hi), lo = _mm256_set1_ps(k.lo), fblack = _mm256_set1_ps(k.black);
    // The packs work within 128-bit lanes; this puts the bytes back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_packs_epi32(stretch8(src + i, hi, lo, fblack), stretch8(src + i + 8, hi, lo, fblack));
        const __m256i b =
            _mm256_packs_epi32(stretch8(src + i + 16, hi, lo, fblack), stretch8(src + i + 24, hi, lo, fblack));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bytes);
    }
    for (; i < n; ++i) dst[i] = stretchOne(src[i], k);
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
        (simd::avx2() ? stretchRisingAvx2 : stretchRising)(src, dst, n, black, span);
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

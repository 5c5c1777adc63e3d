// The brightness/contrast/gamma lookup table and the 16-to-8-bit reduction.
#include "sdk/ZORVEXIMGPROCESS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "sdk/Simd.h"
#include "sdk/ZRVBASE.h"

namespace {

// Truncates to an integer within 0 .. max; NaN and infinities land on the ends
// instead of being converted out of range.
uint32_t clampTruncate(double v, uint32_t max) {
    if (!(v > 0)) return 0;
    if (v >= double(max)) return max;
    return uint32_t(v);
}

void applyLUT8(const uint32_t* table, uint8_t* __restrict data, size_t n) {
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(table[i]);
    for (size_t i = 0; i < n; ++i) data[i] = lut[data[i]];
}

void applyLUT16(const uint32_t* table, uint8_t* __restrict data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = data + 2 * i;
        const uint32_t v = table[p[0] | (p[1] << 8)];
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

// dst[i] := high byte of sample i; the two ranges do not overlap.
void highBytes(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t n) {
    size_t i = 0;
    for (; i + simd::BLOCK <= n; i += simd::BLOCK)
        for (size_t j = 0; j < simd::BLOCK; ++j) dst[i + j] = uint8_t(src[i + j] >> 8);
    for (; i < n; ++i) dst[i] = uint8_t(src[i] >> 8);
}

}  // namespace

void BuildLUT(uint32_t* table, uint32_t bits, double brightness, double contrast, double gamma) {
    if (!table || (bits != 8 && bits != 16)) return;
    const uint32_t max = bits == 8 ? 255 : 65535;
    const double mid = bits == 8 ? 128 : 32768;
    const double d = brightness * max;
    const double k = contrast + 1;
    const float inv = 1.0f / float(max + 1);  // a power of two: exact
    const double n = double(max) + 1;
    for (uint32_t i = 0; i <= max; ++i) {
        uint32_t e = clampTruncate(i + d, max);
        e = clampTruncate((e - mid) * k + mid, max);
        const float t = (float(e) + 0.5f) * inv;
        table[i] = clampTruncate(std::pow(double(t), gamma) * n - 0.5, max);
    }
}

void ApplyLUT(const uint32_t* table, uint8_t* data, uint32_t width, uint32_t height, uint32_t bits) {
    ZLOG("ZORVEX|ZORVEXIMGPROCESS|ImgProcess_Contrast_Brightness_Gamma|ImgProcess_Contrast_Brightness_Gamma");
    if (!table || !data) return;
    const size_t n = size_t(width) * height;
    if (bits == 8) applyLUT8(table, data, n);
    if (bits == 16) applyLUT16(table, data, n);
}

void Raw16ToRaw8(uint8_t* data, uint32_t width, uint32_t height) {
    ZLOG("ZORVEX|ZORVEXIMGPROCESS|ImgProcess_RAW16_TO_RAW8|width height %d %d", width, height);
    if (!data) return;
    const size_t n = size_t(width) * height;
    if (n == 0) return;
    // Sample 0 first; then chunks [i, 2i): the bytes written, [i, 2i), lie
    // before the bytes read, [2i, 4i), so each chunk runs without a copy.
    data[0] = data[1];
    for (size_t i = 1; i < n; i *= 2) {
        const size_t len = std::min(i, n - i);
        highBytes(reinterpret_cast<const uint16_t*>(data + 2 * i), data + i, len);
    }
}

void BuildContrastBrightnessGammaLUT(ZRVBASE* camera, uint32_t bits, double brightness, double contrast,
                                     double gamma) {
    if (!camera) return;
    if (bits == 8 || bits == 16) {
        BuildLUT(camera->imagelut, bits, brightness, contrast, gamma);
        camera->imagelutbits = bits;
    } else if (camera->imagelutbits == 0) {
        // Never built: start from the identity so the table holds no garbage;
        // it stays marked unbuilt so the next frame rebuilds it from the settings.
        BuildLUT(camera->imagelut, 16, 0, 0, 1);
    }
}

void ImgProcess_Contrast_Brightness_Gamma(ZRVBASE* camera, uint8_t* data, uint32_t width, uint32_t height,
                                          uint32_t bits) {
    if (!camera) return;
    // A table built for another depth (or never built) is rebuilt for this frame.
    if ((bits == 8 || bits == 16) && bits != camera->imagelutbits)
        BuildContrastBrightnessGammaLUT(camera, bits, camera->brightness, camera->contrast, camera->gamma);
    ApplyLUT(camera->imagelut, data, width, height, bits);
}

void ImgProcess_RAW16_TO_RAW8(ZRVBASE* camera, uint8_t* data, uint32_t width, uint32_t height) {
    Raw16ToRaw8(data, width, height);
}

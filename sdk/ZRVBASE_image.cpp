// Frame helpers of ZRVBASE that the frame paths of every family call: region
// cut, software binning, vertical flip, shrinking resize, bad-column repair and
// the join of a sensor read out in two parts. Rows are packed everywhere and
// 16-bit samples are little-endian, like the frames the cameras deliver.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr size_t BIN_BLOCK = 16;  // constant inner trip count, so -O2 vectorises it

// The region [start, start + size) lies inside [0, limit), without wrap-around.
bool fits(uint32_t start, uint32_t size, uint32_t limit) { return start <= limit && size <= limit - start; }

// Sums of xbin samples per output column of one source row, added to acc.
template <typename T, typename Acc>
void addBinnedRow(const T* __restrict row, Acc* __restrict acc, size_t outwidth, size_t xbin) {
    if (xbin == 2) {
        size_t k = 0;
        for (; k + BIN_BLOCK <= outwidth; k += BIN_BLOCK)
            for (size_t j = 0; j < BIN_BLOCK; ++j) acc[k + j] += Acc(row[2 * (k + j)]) + Acc(row[2 * (k + j) + 1]);
        for (; k < outwidth; ++k) acc[k] += Acc(row[2 * k]) + Acc(row[2 * k + 1]);
        return;
    }
    for (size_t k = 0; k < outwidth; ++k) {
        Acc sum = 0;
        for (size_t b = 0; b < xbin; ++b) sum += row[k * xbin + b];
        acc[k] += sum;
    }
}

template <typename T, typename Acc>
void storeClamped(const Acc* __restrict acc, T* __restrict out, size_t n) {
    constexpr Acc MAXV = Acc(T(~T(0)));
    for (size_t k = 0; k < n; ++k) out[k] = T(acc[k] < MAXV ? acc[k] : MAXV);
}

// The common 2x2 case in one pass over each pair of source rows.
template <typename T>
void bin2x2Row(const T* __restrict a, const T* __restrict b, T* __restrict out, size_t outwidth) {
    constexpr uint32_t MAXV = T(~T(0));
    auto one = [](uint32_t sum) { return T(sum < MAXV ? sum : MAXV); };
    size_t k = 0;
    for (; k + BIN_BLOCK <= outwidth; k += BIN_BLOCK)
        for (size_t j = 0; j < BIN_BLOCK; ++j) {
            const size_t s = 2 * (k + j);
            out[k + j] = one(uint32_t(a[s]) + a[s + 1] + b[s] + b[s + 1]);
        }
    for (; k < outwidth; ++k) out[k] = one(uint32_t(a[2 * k]) + a[2 * k + 1] + b[2 * k] + b[2 * k + 1]);
}

// Every source row is read before its output row is written, and an output
// row never lies past its first source row, so src may equal dst. Adding
// non-negative samples one by one with saturation gives the clamped total, so
// the block sum is clamped once.
template <typename T, typename Acc>
int softBin(const uint8_t* src, uint8_t* dst, size_t width, size_t outwidth, size_t outheight, size_t xbin,
            size_t ybin) {
    const T* in = reinterpret_cast<const T*>(src);
    T* out = reinterpret_cast<T*>(dst);
    std::unique_ptr<Acc[]> acc(new (std::nothrow) Acc[outwidth]);
    if (!acc) return -1;
    const bool twoByTwo = xbin == 2 && ybin == 2;
    for (size_t i = 0; i < outheight; ++i) {
        // Output row 0 of an in-place bin overlaps its own source rows, which
        // the one-pass 2x2 form must not see.
        if (twoByTwo && (i > 0 || src != dst)) {
            bin2x2Row(in + 2 * i * width, in + (2 * i + 1) * width, out + i * outwidth, outwidth);
            continue;
        }
        std::fill(acc.get(), acc.get() + outwidth, Acc(0));
        for (size_t r = 0; r < ybin; ++r) addBinnedRow(in + (i * ybin + r) * width, acc.get(), outwidth, xbin);
        storeClamped(acc.get(), out + i * outwidth, outwidth);
    }
    return 0;
}

template <typename T>
int softBinDepth(const uint8_t* src, uint8_t* dst, size_t width, size_t outwidth, size_t outheight, size_t xbin,
                 size_t ybin) {
    // 32-bit sums as long as a whole block cannot overflow them.
    if (xbin * ybin <= 0xFFFFFFFFu / T(~T(0)))
        return softBin<T, uint32_t>(src, dst, width, outwidth, outheight, xbin, ybin);
    return softBin<T, uint64_t>(src, dst, width, outwidth, outheight, xbin, ybin);
}

// Output rows of the bilinear shrink; each sample sums its four weighted
// neighbours in the order the interpolation is defined by.
template <typename T>
struct Resizer {
    const T* src;
    size_t rowlen;  // samples per source row
    size_t channels;

    void row(T* out, size_t y0, size_t y1, double fy, const std::vector<size_t>& x0,
             const std::vector<size_t>& x1, const std::vector<double>& fx) const {
        const T* a = src + y0 * rowlen;
        const T* b = src + y1 * rowlen;
        const double gy = 1 - fy;
        for (size_t j = 0; j < x0.size(); ++j) {
            const double f = fx[j], g = 1 - f;
            const T* a0 = a + x0[j] * channels;
            const T* a1 = a + x1[j] * channels;
            const T* b0 = b + x0[j] * channels;
            const T* b1 = b + x1[j] * channels;
            for (size_t c = 0; c < channels; ++c)
                out[c] = T(g * gy * a0[c] + f * gy * a1[c] + g * fy * b0[c] + f * fy * b1[c]);
            out += channels;
        }
    }
};

// Source coordinate of each of n output positions over a source of m
// positions; a single output position takes the first source one.
void resizeAxis(size_t n, size_t m, std::vector<size_t>& i0, std::vector<size_t>& i1, std::vector<double>& frac) {
    i0.resize(n);
    i1.resize(n);
    frac.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = n == 1 ? 0.0 : double(i) * double(m - 1) / double(n - 1);
        const size_t k = std::min(size_t(s), m - 1);
        i0[i] = k;
        i1[i] = std::min(k + 1, m - 1);
        frac[i] = s - double(k);
    }
}

template <typename T>
void resize(const uint8_t* src, uint32_t channels, uint32_t srcwidth, uint32_t srcheight, uint8_t* dst,
            uint32_t dstwidth, uint32_t dstheight) {
    std::vector<size_t> x0, x1, y0, y1;
    std::vector<double> fx, fy;
    resizeAxis(dstwidth, srcwidth, x0, x1, fx);
    resizeAxis(dstheight, srcheight, y0, y1, fy);
    const Resizer<T> r{reinterpret_cast<const T*>(src), size_t(srcwidth) * channels, channels};
    T* out = reinterpret_cast<T*>(dst);
    const size_t outrow = size_t(dstwidth) * channels;
    for (size_t i = 0; i < dstheight; ++i) r.row(out + i * outrow, y0[i], y1[i], fy[i], x0, x1, fx);
}

const double SQRT2 = std::sqrt(2.0);
const double SQRT5 = std::sqrt(5.0);

// Repairs column c (type 1) or c and c + 1 (type 2) of rows [r0, r1); the
// caller has checked that every neighbour read lies inside the frame.
template <typename T>
void repairColumns(T* data, size_t width, size_t c, size_t r0, size_t r1, uint32_t type, bool simple) {
    for (size_t row = r0; row < r1; ++row) {
        T* p = data + row * width + c;
        if (type == 1) {
            const T l = p[-1], r = p[1];
            if (simple) {
                p[0] = T(l / 2 + r / 2);
            } else {
                const T* up = p - width;
                const T* dn = p + width;
                p[0] = T((double(up[-1] + up[1] + dn[-1] + dn[1]) + SQRT2 * l + SQRT2 * r) / (2 * SQRT2 + 4));
            }
        } else {
            const T l = p[-1], r = p[2];
            if (simple) {
                p[0] = T((2 * l) / 3 + r / 3);
                p[1] = T((2 * r) / 3 + l / 3);
            } else {
                const T* up = p - width;
                const T* dn = p + width;
                const double w = SQRT2 + 6 + SQRT5;
                p[0] = T((2.0 * up[-1] + up[2] + SQRT5 * l + SQRT2 * r + 2.0 * dn[-1] + dn[2]) / w);
                p[1] = T((double(up[-1]) + 2.0 * up[2] + SQRT2 * l + SQRT5 * r + dn[-1] + 2.0 * dn[2]) / w);
            }
        }
    }
}

// Mean sample of columns [c0, c1) over all rows; 0 for an empty part.
template <typename T>
double columnMean(const T* data, size_t width, size_t height, size_t c0, size_t c1) {
    if (c1 <= c0 || height == 0) return 0.0;
    uint64_t sum = 0;
    for (size_t r = 0; r < height; ++r) {
        const T* row = data + r * width;
        for (size_t c = c0; c < c1; ++c) sum += row[c];
    }
    return double(sum) / (double(c1 - c0) * double(height));
}

template <typename T>
int joinHalves(T* data, size_t width, size_t height, size_t leftwidth, size_t gap) {
    const bool dark = columnMean(data, width, height, 0, leftwidth) <= 1.0 ||
                      columnMean(data, width, height, leftwidth + gap, width) <= 1.0;
    // Output row r starts at or before input row r and input rows are read in
    // order, so the join runs in place.
    const size_t outwidth = width - gap, rightwidth = width - leftwidth - gap;
    for (size_t r = 0; r < height; ++r) {
        T* in = data + r * width;
        T* out = data + r * outwidth;
        std::memmove(out, in, leftwidth * sizeof(T));
        std::memmove(out + leftwidth, in + leftwidth + gap, rightwidth * sizeof(T));
    }
    return dark ? -1 : 0;
}

}  // namespace

int ZRVBASE::ZORVEXImageROI(const uint8_t* src, uint32_t srcwidth, uint32_t srcheight, uint32_t bitsperpixel,
                            uint8_t* dst, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (!src || !dst) {
        ZLOG("ZORVEX|ZRVBASE|ZORVEXImageROI|No allocated the src or dist memory!!!");
        return -1;
    }
    if (!fits(x, xsize, srcwidth) || !fits(y, ysize, srcheight)) {
        ZLOG("ZORVEX|ZRVBASE|ZORVEXImageROI|roixstart = %d + roixsize = %d > chipoutputsizex = %d || roiystart = %d "
             "+ roiysize = %d > chipoutputsizey = %d",
             x, xsize, srcwidth, y, ysize, srcheight);
        return -1;
    }
    const size_t bpp = bitsperpixel;
    if (xsize == srcwidth && ysize == srcheight) {
        std::memcpy(dst, src, bpp * xsize * ysize / 8);
        return 0;
    }
    const size_t srcrow = size_t(srcwidth) * bpp / 8;
    const size_t dstrow = bpp * xsize / 8;
    const uint8_t* from = src + size_t(y) * srcrow + bpp * x / 8;
    for (size_t r = 0; r < ysize; ++r) std::memcpy(dst + r * dstrow, from + r * srcrow, dstrow);
    return 0;
}

int ZRVBASE::PixelDataSoftBin(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t bits,
                              uint32_t xbin, uint32_t ybin) {
    if (!src || !dst || xbin == 0 || ybin == 0) return -1;
    const size_t outwidth = width / xbin, outheight = height / ybin;
    if (bits == 8) return softBinDepth<uint8_t>(src, dst, width, outwidth, outheight, xbin, ybin);
    if (bits == 16) return softBinDepth<uint16_t>(src, dst, width, outwidth, outheight, xbin, ybin);
    return -1;
}

int ZRVBASE::SoftBinToOutputBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t bits,
                                 uint32_t xbin, uint32_t ybin) {
    const int result = PixelDataSoftBin(src, dst, width, height, bits, xbin, ybin);
    const double significant = GetOutputBits();
    if (result != 0 || bits != 16 || !(significant >= 1 && significant < 16)) return result;
    const uint16_t top = static_cast<uint16_t>(0xFFFFu << (16 - static_cast<uint32_t>(significant)));
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    const size_t n = size_t(width / xbin) * (height / ybin);
    for (size_t i = 0; i < n; ++i) out[i] = std::min(out[i], top);
    return 0;
}

int ZRVBASE::ZORVEXFlip(uint8_t* data, uint32_t width, uint32_t height, uint32_t bits, uint32_t channels, int mode) {
    if (!data) {
        ZLOG("ZORVEX|ZRVBASE|ZORVEXFlip|No allocated the src or dist memory!!!");
        return -1;
    }
    if (mode != 0) return -1;
    const size_t row = size_t(channels) * width * bits / 8;
    std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[row]);
    if (!tmp) return -1;
    for (size_t i = 0; i < height / 2; ++i) {
        uint8_t* a = data + i * row;
        uint8_t* b = data + (height - 1 - i) * row;
        std::memcpy(tmp.get(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.get(), row);
    }
    return 0;
}

int ZRVBASE::ZORVEXFlip(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bits, uint32_t channels,
                        uint8_t* dst, int mode) {
    if (!src || !dst) {
        ZLOG("ZORVEX|ZRVBASE|ZORVEXFlip|No allocated the src or dist memory!!!");
        return -1;
    }
    if (mode != 0) return -1;
    if (src == dst) return ZORVEXFlip(dst, width, height, bits, channels, mode);
    const size_t row = size_t(channels) * width * bits / 8;
    for (size_t i = 0; i < height; ++i) std::memcpy(dst + i * row, src + (height - 1 - i) * row, row);
    return 0;
}

int ZRVBASE::ZRVImgResize(const uint8_t* src, uint32_t bits, uint32_t channels, uint32_t srcwidth, uint32_t srcheight,
                          uint8_t* dst, uint32_t dstwidth, uint32_t dstheight) {
    ZLOG("ZORVEX|ZRVBASE|ZRVImgResize|bpp,channels,sc_width,sc_hegiht,dst_width,dst_height %d %d,%d %d %d %d", bits,
         channels, srcwidth, srcheight, dstwidth, dstheight);
    if (!src || !dst) return -1;
    if (dstheight > srcheight || dstwidth > srcwidth) {
        ZLOG("ZORVEX|ZRVBASE|ZRVImgResize|ZRVImgResize can not zoom out the image");
        return -1;
    }
    if (dstwidth == 0 || dstheight == 0) return -1;
    try {
        if (bits == 8) resize<uint8_t>(src, channels, srcwidth, srcheight, dst, dstwidth, dstheight);
        if (bits == 16) resize<uint16_t>(src, channels, srcwidth, srcheight, dst, dstwidth, dstheight);
    } catch (const std::bad_alloc&) {  // the per-row and per-column coordinate tables
        return -1;
    }
    return 0;
}

int ZRVBASE::ZRVBadLineProc(uint8_t* data, uint32_t width, uint32_t height, uint32_t bits, uint32_t column,
                            uint32_t startrow, uint32_t type, uint32_t endrow, uint8_t simple) {
    const uint32_t start = column + width * startrow, end = column + width * endrow;
    ZLOG("ZORVEX|ZRVBASE|ZRVBadLineProc|start=%d,end=%d\n", start, end);
    if (!data) return -1;
    // Only rows and columns whose neighbours lie inside the frame are repaired.
    const size_t bad = type == 2 ? 2 : 1;
    if ((type != 1 && type != 2) || column == 0 || size_t(column) + bad >= width) return 0;
    size_t r0 = startrow, r1 = std::min(endrow, height);
    if (!simple) {
        r0 = std::max<size_t>(r0, 1);
        r1 = std::min<size_t>(r1, height - 1);
    }
    if (r0 >= r1) return 0;
    if (bits == 16)
        repairColumns(reinterpret_cast<uint16_t*>(data), width, column, r0, r1, type, simple != 0);
    else
        repairColumns(data, width, column, r0, r1, type, simple != 0);
    return 0;
}

int ZRVBASE::JoinImageHalves(uint32_t width, uint32_t height, uint32_t bits, uint32_t leftwidth, int,
                             uint32_t gap, int, uint8_t* data) {
    if (!data || (bits != 8 && bits != 16) || uint64_t(leftwidth) + gap > width) return -1;
    if (bits == 8) return joinHalves(data, width, height, leftwidth, gap);
    return joinHalves(reinterpret_cast<uint16_t*>(data), width, height, leftwidth, gap);
}

// Bilinear demosaic of a Bayer frame into packed blue, green, red pixels of
// the input's sample width.
#include <cstring>
#include <memory>
#include <new>

#include "sdk/Simd.h"
#include "sdk/ZRVBASE.h"

namespace {

enum Channel : int { B = 0, G = 1, R = 2 };

// Colour of the sites of the top-left 2x2 cell, per pattern code 1..4.
constexpr Channel CELL[4][2][2] = {
    {{G, B}, {R, G}},
    {{G, R}, {B, G}},
    {{B, G}, {G, R}},
    {{R, G}, {G, B}},
};

// Sites of a middle row from source rows u (above), c and d (below); NC is the
// non-green colour of row c, OC the one above and below it. p is the output
// pixel (blue, green, red).
template <typename T, int NC>
inline void greenSite(const T* u, const T* c, const T* d, size_t x, T* p) {
    using S = unsigned;
    p[NC] = T((S(c[x - 1]) + c[x + 1] + 1) >> 1);
    p[G] = c[x];
    p[2 - NC] = T((S(u[x]) + d[x] + 1) >> 1);
}

template <typename T, int NC>
inline void colourSite(const T* u, const T* c, const T* d, size_t x, T* p) {
    using S = unsigned;
    p[NC] = c[x];
    p[G] = T((S(c[x - 1]) + c[x + 1] + u[x] + d[x] + 2) >> 2);
    p[2 - NC] = T((S(u[x - 1]) + u[x + 1] + d[x - 1] + d[x + 1] + 2) >> 2);
}

// Sites x .. last - 1 of one middle output row, two at a time; GREEN_FIRST
// tells whether site x is green.
template <typename T, int NC, bool GREEN_FIRST>
inline void sites(const T* __restrict u, const T* __restrict c, const T* __restrict d, T* __restrict o, size_t x,
                  size_t last) {
    for (; x + 2 <= last; x += 2) {
        if (GREEN_FIRST) {
            greenSite<T, NC>(u, c, d, x, o + 3 * x);
            colourSite<T, NC>(u, c, d, x + 1, o + 3 * x + 3);
        } else {
            colourSite<T, NC>(u, c, d, x, o + 3 * x);
            greenSite<T, NC>(u, c, d, x + 1, o + 3 * x + 3);
        }
    }
    if (x < last) {  // an odd number of sites
        if (GREEN_FIRST)
            greenSite<T, NC>(u, c, d, x, o + 3 * x);
        else
            colourSite<T, NC>(u, c, d, x, o + 3 * x);
    }
}

// The interior (columns 1 .. w - 2) of one middle output row; GREEN_FIRST
// tells whether column 1 is a green site.
template <typename T, int NC, bool GREEN_FIRST>
void interiorRow(const T* u, const T* c, const T* d, T* o, size_t w) {
    sites<T, NC, GREEN_FIRST>(u, c, d, o, 1, w - 1);
}

// The AVX2 form of interiorRow. GCC vectorises neither the stride-2 site pairs
// nor their six-sample stores; here every site of a block computes both its
// green-site and its colour-site values from unit-stride loads and keeps one by
// a column mask, and the three-sample pixel stores do vectorise.

// All ones at the green sites of a block that starts on an odd column.
template <typename T, bool GREEN_FIRST>
struct GreenMask {
    T m[simd::BLOCK];
    constexpr GreenMask() : m{} {
        for (size_t i = 0; i < simd::BLOCK; ++i) m[i] = (i % 2 == 0) == GREEN_FIRST ? T(~T(0)) : T(0);
    }
};

template <typename T>
inline T pick(T mask, T ifSet, T ifClear) {
    return T((ifSet & mask) | (ifClear & ~mask));
}

template <typename T, int NC, bool GREEN_FIRST>
__attribute__((target("avx2"))) void interiorRowAvx2(const T* __restrict u, const T* __restrict c,
                                                     const T* __restrict d, T* __restrict o, size_t w) {
    using S = unsigned;
    static constexpr GreenMask<T, GREEN_FIRST> green{};
    const size_t last = w - 1;
    size_t x = 1;
    for (; x + simd::BLOCK <= last; x += simd::BLOCK) {
        const T *ub = u + x, *cb = c + x, *db = d + x;
        T* p = o + 3 * x;
        for (size_t i = 0; i < simd::BLOCK; ++i) {
            const S across = S(cb[i - 1]) + cb[i + 1], down = S(ub[i]) + db[i];
            const S corners = S(ub[i - 1]) + ub[i + 1] + db[i - 1] + db[i + 1];
            const T g = green.m[i];
            p[3 * i + NC] = pick(g, T((across + 1) >> 1), cb[i]);
            p[3 * i + G] = pick(g, cb[i], T((across + down + 2) >> 2));
            p[3 * i + 2 - NC] = pick(g, T((down + 1) >> 1), T((corners + 2) >> 2));
        }
    }
    sites<T, NC, GREEN_FIRST>(u, c, d, o, x, last);  // x is odd like column 1
}

template <typename T>
using RowFn = void (*)(const T*, const T*, const T*, T*, size_t);

template <typename T>
RowFn<T> rowKernel(Channel first, Channel second) {
    const bool greenFirst = second == G;
    const Channel nc = greenFirst ? first : second;
    if (simd::avx2()) {
        if (nc == R) return greenFirst ? interiorRowAvx2<T, R, true> : interiorRowAvx2<T, R, false>;
        return greenFirst ? interiorRowAvx2<T, B, true> : interiorRowAvx2<T, B, false>;
    }
    if (nc == R) return greenFirst ? interiorRow<T, R, true> : interiorRow<T, R, false>;
    return greenFirst ? interiorRow<T, B, true> : interiorRow<T, B, false>;
}

template <typename T>
void debayer(const T* src, size_t w, size_t h, T* dst, int pattern) {
    const size_t outrow = 3 * w;
    std::memset(dst, 0, outrow * sizeof(T));
    std::memset(dst + (h - 1) * outrow, 0, outrow * sizeof(T));
    if (h < 3) return;
    const Channel(&cell)[2][2] = CELL[pattern - 1];
    // Site colours of columns 0 and 1 on even and odd rows.
    const RowFn<T> kernel[2] = {rowKernel<T>(cell[0][0], cell[0][1]), rowKernel<T>(cell[1][0], cell[1][1])};
    for (size_t y = 1; y + 1 < h; ++y) {
        T* o = dst + y * outrow;
        o[0] = o[1] = o[2] = 0;
        if (w > 2) kernel[y & 1](src + (y - 1) * w, src + y * w, src + (y + 1) * w, o, w);
        T* lastpx = o + outrow - 3;
        lastpx[0] = lastpx[1] = lastpx[2] = 0;
    }
}

bool overlaps(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
    const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + blen && pb < pa + alen;
}

}  // namespace

void ZRVBASE::PixelDataDebayer(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bits, uint8_t* dst,
                               uint8_t pattern) {
    if (!src || !dst || pattern < 1 || pattern > 4 || (bits != 8 && bits != 16) || width == 0 || height == 0)
        return;
    const size_t bytes = bits / 8;
    const size_t srclen = size_t(width) * height * bytes;
    // A source sharing memory with the output is demosaiced from a copy.
    std::unique_ptr<uint8_t[]> copy;
    if (overlaps(src, srclen, dst, 3 * srclen)) {
        copy.reset(new (std::nothrow) uint8_t[srclen]);
        if (!copy) return;
        std::memcpy(copy.get(), src, srclen);
        src = copy.get();
    }
    if (bits == 8)
        debayer(src, width, height, dst, pattern);
    else
        debayer(reinterpret_cast<const uint16_t*>(src), width, height, reinterpret_cast<uint16_t*>(dst), pattern);
}

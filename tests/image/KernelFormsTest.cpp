// The AVX2 forms of the demosaic and the stretch against their portable forms,
// on frames whose widths leave partial blocks and whose samples include both
// ends of the range.
#include <gtest/gtest.h>

#include "sdk/Simd.h"
#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"

namespace {

// Runs `f` with the portable forms only.
template <typename F>
void portable(F f) {
    simd::allowAvx2(false);
    f();
    simd::allowAvx2(true);
}

// Noise with runs of zero and full-scale samples.
std::vector<uint16_t> noiseWithExtremes(size_t n, uint32_t seed, uint16_t max) {
    std::vector<uint16_t> v = test::noise<uint16_t>(n, seed, max);
    for (size_t i = 0; i < n; ++i) {
        if (i % 5 == 0 || i % 11 == 1) v[i] = max;
        if (i % 7 == 3) v[i] = 0;
    }
    return v;
}

TEST(KernelForms, DebayerFormsAgree) {
    if (!simd::avx2()) GTEST_SKIP() << "no AVX2 on this CPU";
    // 32 interior sites make a block: none, one exactly, blocks with odd and
    // even remainders.
    for (uint32_t w : {33u, 34u, 35u, 67u, 101u}) {
        for (uint32_t bits : {8u, 16u}) {
            constexpr uint32_t H = 5;
            const std::vector<uint16_t> samples = noiseWithExtremes(size_t(w) * H, w + bits, bits == 8 ? 0xFF : 0xFFFF);
            std::vector<uint8_t> src;
            if (bits == 8)
                src.assign(samples.begin(), samples.end());
            else
                src = test::bytes16(samples);
            for (uint8_t pattern = 1; pattern <= 4; ++pattern) {
                std::vector<uint8_t> fast(3 * src.size()), slow(3 * src.size());
                ZRVBASE::PixelDataDebayer(src.data(), w, H, bits, fast.data(), pattern);
                portable([&] { ZRVBASE::PixelDataDebayer(src.data(), w, H, bits, slow.data(), pattern); });
                EXPECT_EQ(fast, slow) << "width " << w << ", " << bits << " bits, pattern " << int(pattern);
            }
        }
    }
}

TEST(KernelForms, StretchFormsAgree) {
    if (!simd::avx2()) GTEST_SKIP() << "no AVX2 on this CPU";
    // Every sample value, then noise to an odd width of 4099 x 17.
    constexpr uint32_t W = 4099, H = 17;
    std::vector<uint16_t> src = noiseWithExtremes(size_t(W) * H, 3, 0xFFFF);
    for (uint32_t v = 0; v < 65536; ++v) src[v] = uint16_t(v);
    const std::pair<uint16_t, uint16_t> levels[] = {{0, 65535},   {1, 65535}, {0, 1},     {7, 7},
                                                    {0, 82},      {100, 355}, {100, 357}, {12345, 54321},
                                                    {65534, 65535}};
    for (const auto& level : levels) {
        // Plain names: a lambda may not capture a structured binding in C++17.
        const uint16_t black = level.first, white = level.second;
        std::vector<uint8_t> fast(src.size()), slow(src.size());
        ZRVBASE::Bit16To8_Stretch(src.data(), fast.data(), W, H, black, white);
        portable([&] { ZRVBASE::Bit16To8_Stretch(src.data(), slow.data(), W, H, black, white); });
        EXPECT_EQ(fast, slow) << "black " << black << " white " << white;
    }
}

}  // namespace

// 16-to-8-bit stretch and the histogram picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr size_t HIST_BYTES = 192 * 130 * 3;

uint8_t stretchOne(uint16_t v, uint16_t black, uint16_t white) {
    uint8_t out = 0;
    ZRVBASE::Bit16To8_Stretch(&v, &out, 1, 1, black, white);
    return out;
}

TEST(Stretch, MapsBlackToWhiteOntoTheByteRange) {
    const struct {
        uint16_t black, white, v;
        uint8_t want;
    } cases[] = {
        // black = white: a step of 1
        {1000, 1000, 999, 0}, {1000, 1000, 1000, 0}, {1000, 1000, 1001, 1}, {1000, 1000, 1255, 255},
        {1000, 1000, 1256, 255}, {1000, 1000, 65535, 255},
        // a step of exactly 1
        {1000, 1256, 0, 0}, {1000, 1256, 1000, 0}, {1000, 1256, 1001, 1}, {1000, 1256, 1128, 128},
        {1000, 1256, 1255, 255}, {1000, 1256, 1256, 255}, {1000, 1256, 65535, 255},
        // a step of 300/256: truncation, not rounding
        {100, 400, 101, 0}, {100, 400, 249, 127}, {100, 400, 250, 128}, {100, 400, 399, 255}, {100, 400, 400, 255},
        {0, 65535, 65535, 255}, {0, 65535, 255, 0}, {0, 65535, 256, 1},
        // white below black: the quotient is negative (255) once it reaches -1
        {2000, 1000, 2000, 0}, {2000, 1000, 2001, 0}, {2000, 1000, 2003, 0}, {2000, 1000, 2004, 255},
        {2000, 1000, 65535, 255}, {2000, 1000, 0, 0}, {65535, 0, 65534, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stretchOne(c.v, c.black, c.white), c.want)
            << "black " << c.black << " white " << c.white << " value " << c.v;
}

// The whole sample range against the double-precision definition, for level
// pairs whose steps are not powers of two.
TEST(Stretch, AgreesWithTheDoubleDefinitionOnEverySample) {
    std::vector<uint16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i);
    // Spans 82 and 194 have quotients that an unbiased single-precision
    // reciprocal lands just below (41 * 256 / 82 = 128).
    const std::pair<uint16_t, uint16_t> levels[] = {{0, 65535},     {3, 65534}, {0, 1},    {7, 7},      {100, 400},
                                                    {12345, 54321}, {0, 82},    {50, 244}, {500, 0},    {65535, 1}};
    for (const auto& [black, white] : levels) {
        std::vector<uint8_t> out(all.size() + 1, 0xCD);
        ZRVBASE::Bit16To8_Stretch(all.data(), out.data(), 256, 256, black, white);
        double step = (double(white) - double(black)) / 256.0;
        if (step == 0.0) step = 1.0;
        for (uint32_t v = 0; v < 65536; ++v) {
            int want = 0;
            if (v > black) {
                const int q = int((double(v) - black) / step);
                want = q >= 0 && q < 256 ? q : 255;
            }
            ASSERT_EQ(out[v], want) << "black " << black << " white " << white << " value " << v;
        }
        EXPECT_EQ(out.back(), 0xCD);
    }
}

TEST(Stretch, LogsAndIgnoresNullBuffers) {
    uint16_t v = 5;
    uint8_t out = 0xCD;
    test::LogCapture log;
    ZRVBASE::Bit16To8_Stretch(nullptr, &out, 1, 1, 0, 10);
    ZRVBASE::Bit16To8_Stretch(&v, nullptr, 1, 1, 0, 10);
    EXPECT_EQ(out, 0xCD);
    EXPECT_EQ(log.count("ZORVEX|ZRVBASE|Bit16To8_Stretch|Bit16To8_Stretch"), 2u);
}

uint8_t at(const std::vector<uint8_t>& pic, int x, int y, int ch) { return pic[(size_t(y) * 192 + x) * 3 + ch]; }

// Rows of column x whose red value exceeds half scale.
int litRows(const std::vector<uint8_t>& pic, int x) {
    int n = 0;
    for (int y = 0; y < 130; ++y) n += at(pic, x, y, 2) > 127;
    return n;
}

std::vector<uint8_t> histogram(const std::vector<uint16_t>& samples, uint32_t width) {
    const std::vector<uint8_t> frame = test::bytes16(samples);
    std::vector<uint8_t> pic(HIST_BYTES + 8, 0xCD);
    ZRVBASE::HistInfo(width, uint32_t(samples.size() / width), frame.data(), pic.data());
    EXPECT_EQ(std::vector<uint8_t>(pic.end() - 8, pic.end()), std::vector<uint8_t>(8, 0xCD)) << "past 74880 bytes";
    pic.resize(HIST_BYTES);
    return pic;
}

TEST(Histogram, SaturatedFrameLightsTheLastColumnInRed) {
    test::LogCapture log;
    const std::vector<uint8_t> pic = histogram(std::vector<uint16_t>(12, 0xFFFF), 4);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|HistInfo|HistInfo"));
    // Bin 255 holds every sample and max is 1: a full-height line in the
    // picture's last column, red only.
    EXPECT_EQ(litRows(pic, 191), 130);
    for (int x = 0; x < 192; ++x)
        for (int y = 0; y < 130; ++y) {
            ASSERT_EQ(at(pic, x, y, 0), 0) << x << "," << y;
            ASSERT_EQ(at(pic, x, y, 1), 0) << x << "," << y;
            if (x < 188) {
                ASSERT_EQ(at(pic, x, y, 2), 0) << x << "," << y;
            }
        }
}

TEST(Histogram, LineHeightsFollowTheCounts) {
    // High bytes 10 (400 samples), 128 (100), 200 (50) and one sample of 255,
    // which is left out of the maximum.
    std::vector<uint16_t> samples;
    samples.insert(samples.end(), 400, 0x0A00);
    samples.insert(samples.end(), 100, 0x80FF);
    samples.insert(samples.end(), 50, 0xC801);
    samples.insert(samples.end(), 1, 0xFF00);
    samples.insert(samples.end(), 49, 0x0A01);  // 600 samples in all, 449 in bin 10
    const std::vector<uint8_t> pic = histogram(samples, 20);
    // Bars of 256 (clipped to 100), 100 * 256 / 449 = 57, 50 * 256 / 449 = 28
    // and 1 * 256 / 449 = 0 rows of the 100-row picture, stretched to 130.
    const struct {
        int bin, rows;
    } bars[] = {{10, 130}, {128, 57 * 130 / 100}, {200, 28 * 130 / 100}};
    for (const auto& b : bars) {
        int best = 0;
        for (int x = b.bin * 3 / 4 - 1; x <= b.bin * 3 / 4 + 1; ++x) best = std::max(best, litRows(pic, x));
        EXPECT_NEAR(best, b.rows, 3) << "bin " << b.bin;
    }
    for (int x = 0; x < 192; ++x) {
        const bool nearBar = std::abs(x - 10 * 3 / 4) <= 3 || std::abs(x - 96) <= 3 || std::abs(x - 150) <= 3;
        if (!nearBar) {
            EXPECT_EQ(litRows(pic, x), 0) << "column " << x;
        }
    }
    for (int y = 0; y < 130; ++y) EXPECT_EQ(at(pic, 150, y, 0) | at(pic, 150, y, 1), 0);
}

TEST(Histogram, NullBuffersAreIgnored) {
    std::vector<uint8_t> pic(HIST_BYTES, 0xCD);
    const std::vector<uint8_t> frame(8, 0);
    ZRVBASE::HistInfo(2, 2, nullptr, pic.data());
    ZRVBASE::HistInfo(2, 2, frame.data(), nullptr);
    EXPECT_EQ(pic, std::vector<uint8_t>(HIST_BYTES, 0xCD));
}

}  // namespace

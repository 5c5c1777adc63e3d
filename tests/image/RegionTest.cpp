// Region cut, software binning and vertical flip.
#include <gtest/gtest.h>

#include <algorithm>

#include <opencv2/core.hpp>

#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"
#include "tests/support/LogCapture.h"

namespace {


struct RoiCase {
    uint32_t bpp, x, y, xsize, ysize;
    bool ok;
};

TEST(ImageROI, CopiesRegionsInsideTheFrameAndRejectsTheRest) {
    constexpr uint32_t W = 6, H = 4;
    const RoiCase cases[] = {
        {8, 2, 1, 4, 3, true},    // ends exactly at the right and bottom edges
        {8, 3, 1, 4, 3, false},   // one column more
        {8, 2, 1, 4, 4, false},   // one row more
        {8, 0, 0, W, H, true},    // whole frame: one copy
        {16, 1, 2, 5, 2, true},
        {16, 1, 2, 6, 2, false},
        {24, 5, 3, 1, 1, true},   // last pixel
        {24, 0, 0, 7, 1, false},
        {8, 0xFFFFFFFFu, 0, 2, 1, false},  // x + xsize wraps to 1
        {8, 0, 0xFFFFFFFEu, 1, 3, false},  // y + ysize wraps to 1
        {8, 0xFFFFFF00u, 0, 0x200, 1, false},
        {8, 0, 0, 0, 0, true},
    };
    for (const RoiCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bpp << " bpp at " << c.x << "," << c.y << " size " << c.xsize << "x"
                                          << c.ysize);
        const size_t srcrow = W * c.bpp / 8;
        std::vector<uint8_t> src(srcrow * H);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
        std::vector<uint8_t> dst(srcrow * H + 16, test::UNTOUCHED);
        test::LogCapture log;
        const int rc = ZRVBASE::ZORVEXImageROI(src.data(), W, H, c.bpp, dst.data(), c.x, c.y, c.xsize, c.ysize);
        if (!c.ok) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), test::UNTOUCHED));
            EXPECT_EQ(log.count("ZORVEX|ZRVBASE|ZORVEXImageROI|roixstart = "), 1u);
            continue;
        }
        ASSERT_EQ(rc, 0);
        const size_t pixel = c.bpp / 8, rowlen = c.xsize * pixel;
        for (size_t r = 0; r < c.ysize; ++r)
            for (size_t b = 0; b < rowlen; ++b)
                ASSERT_EQ(dst[r * rowlen + b], src[(c.y + r) * srcrow + c.x * pixel + b]) << "row " << r;
        for (size_t i = rowlen * c.ysize; i < dst.size(); ++i) ASSERT_EQ(dst[i], test::UNTOUCHED) << "past the region";
    }
}

TEST(ImageROI, LogsTheRejectedRegionAndNullBuffers) {
    std::vector<uint8_t> src(24), dst(24);
    test::LogCapture log;
    EXPECT_EQ(ZRVBASE::ZORVEXImageROI(src.data(), 6, 4, 8, dst.data(), 3, 0, 4, 4), -1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ZORVEXImageROI|roixstart = 3 + roixsize = 4 > chipoutputsizex = 6 || "
                            "roiystart = 0 + roiysize = 4 > chipoutputsizey = 4"));
    EXPECT_EQ(ZRVBASE::ZORVEXImageROI(nullptr, 6, 4, 8, dst.data(), 0, 0, 1, 1), -1);
    EXPECT_EQ(ZRVBASE::ZORVEXImageROI(src.data(), 6, 4, 8, nullptr, 0, 0, 1, 1), -1);
    EXPECT_EQ(log.count("ZORVEX|ZRVBASE|ZORVEXImageROI|No allocated the src or dist memory!!!"), 2u);
}

TEST(SoftBin, SumsBlocksAndDropsTheRemainder) {
    std::vector<uint8_t> src(25);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);  // row r, column c holds 5r + c
    std::vector<uint8_t> dst(8, test::UNTOUCHED);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), dst.data(), 5, 5, 8, 2, 2), 0);
    EXPECT_EQ(dst, (std::vector<uint8_t>{12, 20, 52, 60, test::UNTOUCHED, test::UNTOUCHED, test::UNTOUCHED, test::UNTOUCHED}));

    // 3x1 blocks of a 16-bit frame; the fourth column is dropped.
    std::vector<uint8_t> src16 = test::bytes16({1000, 2000, 3000, 9, 4, 5, 6, 9});
    std::vector<uint8_t> dst16(4);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src16.data(), dst16.data(), 4, 2, 16, 3, 1), 0);
    EXPECT_EQ(test::samples16(dst16.data(), 2), (std::vector<uint16_t>{6000, 15}));
}

TEST(SoftBin, SaturatesAtTheSampleMaximum) {
    std::vector<uint8_t> src(4, 100), dst(1);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), dst.data(), 2, 2, 8, 2, 2), 0);
    EXPECT_EQ(dst[0], 255);

    std::vector<uint8_t> src16 = test::bytes16({30000, 30000, 30000, 4999, 10000, 1, 1, 1});
    std::vector<uint8_t> dst16(4);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src16.data(), dst16.data(), 4, 2, 16, 2, 2), 0);
    EXPECT_EQ(test::samples16(dst16.data(), 2), (std::vector<uint16_t>{65535, 35001}));
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src16.data(), dst16.data(), 4, 2, 16, 4, 1), 0);
    EXPECT_EQ(test::samples16(dst16.data(), 2), (std::vector<uint16_t>{65535, 10003}));
}

TEST(SoftBin, LargeBlocksOf16BitSamplesSaturate) {
    // 256 x 257 samples of 65535 exceed 32 bits when summed.
    constexpr uint32_t W = 256, H = 257;
    std::vector<uint8_t> src(size_t(W) * H * 2, 0xFF), dst(2);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), dst.data(), W, H, 16, W, H), 0);
    EXPECT_EQ(test::samples16(dst.data(), 1)[0], 65535);
}

TEST(SoftBin, RunsInPlace) {
    std::vector<uint8_t> frame(16);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i);
    ASSERT_EQ(ZRVBASE::PixelDataSoftBin(frame.data(), frame.data(), 4, 4, 8, 2, 2), 0);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4), (std::vector<uint8_t>{10, 18, 42, 50}));

    // Rows wide enough for the block loops, 2x2 and 3x2 (which saturates 8 bits), both depths.
    for (uint32_t bits : {8u, 16u})
        for (uint32_t xbin : {2u, 3u}) {
            constexpr uint32_t W = 70, H = 7;
            const std::vector<uint8_t> src = test::noise<uint8_t>(size_t(W) * H * bits / 8, xbin + bits, 0x3F);
            std::vector<uint8_t> separate(src.size()), shared = src;
            ASSERT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), separate.data(), W, H, bits, xbin, 2), 0);
            ASSERT_EQ(ZRVBASE::PixelDataSoftBin(shared.data(), shared.data(), W, H, bits, xbin, 2), 0);
            const size_t outlen = size_t(W / xbin) * (H / 2) * bits / 8;
            const auto sample = [&](const std::vector<uint8_t>& b, size_t i) {
                return bits == 8 ? uint32_t(b[i]) : uint32_t(b[2 * i] | b[2 * i + 1] << 8);
            };
            for (uint32_t y = 0; y < H / 2; ++y)
                for (uint32_t x = 0; x < W / xbin; ++x) {
                    uint32_t sum = 0;
                    for (uint32_t r = 0; r < 2; ++r)
                        for (uint32_t c = 0; c < xbin; ++c) sum += sample(src, (2 * y + r) * W + x * xbin + c);
                    const uint32_t max = bits == 8 ? 255 : 65535;
                    ASSERT_EQ(sample(separate, y * (W / xbin) + x), std::min(sum, max)) << "output " << x << "," << y;
                }
            EXPECT_TRUE(std::equal(separate.begin(), separate.begin() + outlen, shared.begin()))
                << bits << " bits, xbin " << xbin;
        }
}

TEST(SoftBin, RejectsBadDepthsFactorsAndBuffers) {
    std::vector<uint8_t> src(16, 1), dst(16, test::UNTOUCHED);
    const struct {
        uint32_t bits, xbin, ybin;
    } cases[] = {{12, 2, 2}, {24, 2, 2}, {0, 2, 2}, {8, 0, 2}, {16, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), dst.data(), 4, 2, c.bits, c.xbin, c.ybin), -1);
        EXPECT_EQ(dst, std::vector<uint8_t>(16, test::UNTOUCHED));
    }
    EXPECT_EQ(ZRVBASE::PixelDataSoftBin(nullptr, dst.data(), 4, 2, 8, 2, 2), -1);
    EXPECT_EQ(ZRVBASE::PixelDataSoftBin(src.data(), nullptr, 4, 2, 8, 2, 2), -1);
}

TEST(Flip, MatchesOpenCvVerticalFlip) {
    const struct {
        uint32_t width, height, bits, channels;
        int type;
    } cases[] = {{7, 5, 16, 3, CV_16UC3}, {6, 4, 8, 1, CV_8UC1}, {3, 1, 8, 3, CV_8UC3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits");
        const size_t len = size_t(c.width) * c.height * c.channels * c.bits / 8;
        const std::vector<uint8_t> src = test::noise<uint8_t>(len, c.width, 0xFF);
        cv::Mat expected;
        cv::flip(cv::Mat(int(c.height), int(c.width), c.type, const_cast<uint8_t*>(src.data())), expected, 0);
        const std::vector<uint8_t> want(expected.data, expected.data + len);

        std::vector<uint8_t> copy(len);
        ASSERT_EQ(ZRVBASE::ZORVEXFlip(src.data(), c.width, c.height, c.bits, c.channels, copy.data(), 0), 0);
        EXPECT_EQ(copy, want);

        std::vector<uint8_t> inplace = src;
        ASSERT_EQ(ZRVBASE::ZORVEXFlip(inplace.data(), c.width, c.height, c.bits, c.channels, 0), 0);
        EXPECT_EQ(inplace, want);

        // The copying form given one buffer for both flips it in place.
        std::vector<uint8_t> same = src;
        ASSERT_EQ(ZRVBASE::ZORVEXFlip(static_cast<const uint8_t*>(same.data()), c.width, c.height, c.bits,
                                      c.channels, same.data(), 0),
                  0);
        EXPECT_EQ(same, want);
    }
}

TEST(Flip, OddHeightKeepsTheMiddleRow) {
    std::vector<uint8_t> frame = {1, 1, 2, 2, 3, 3};
    ASSERT_EQ(ZRVBASE::ZORVEXFlip(frame.data(), 2, 3, 8, 1, 0), 0);
    EXPECT_EQ(frame, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
}

TEST(Flip, OtherModesAndNullBuffersChangeNothing) {
    std::vector<uint8_t> frame = {1, 2, 3, 4}, dst(4, test::UNTOUCHED);
    for (int mode : {1, -1, 2}) {
        EXPECT_EQ(ZRVBASE::ZORVEXFlip(frame.data(), 2, 2, 8, 1, mode), -1);
        EXPECT_EQ(ZRVBASE::ZORVEXFlip(static_cast<const uint8_t*>(frame.data()), 2, 2, 8, 1, dst.data(), mode), -1);
    }
    EXPECT_EQ(frame, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(dst, std::vector<uint8_t>(4, test::UNTOUCHED));
    test::LogCapture log;
    EXPECT_EQ(ZRVBASE::ZORVEXFlip(nullptr, 2, 2, 8, 1, 0), -1);
    EXPECT_EQ(ZRVBASE::ZORVEXFlip(static_cast<const uint8_t*>(nullptr), 2, 2, 8, 1, dst.data(), 0), -1);
    EXPECT_EQ(ZRVBASE::ZORVEXFlip(frame.data(), 2, 2, 8, 1, nullptr, 0), -1);
    EXPECT_EQ(log.count("ZORVEX|ZRVBASE|ZORVEXFlip|No allocated the src or dist memory!!!"), 3u);
}

}  // namespace

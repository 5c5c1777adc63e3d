// Bilinear demosaic: hand-computed sites, frame edges, buffers and OpenCV.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "sdk/ZRVBASE.h"
#include "tests/image/Frames.h"

namespace {


// Centre 100; left 4 and right 9, up 2 and down 35, corners 1, 3, 16, 66:
// every average below needs its rounding term.
const std::vector<uint8_t> FRAME3X3 = {1, 2, 3, 4, 100, 9, 16, 35, 66};

TEST(Debayer, CentreOfA3x3FrameForEachPattern) {
    // The centre is a green site on a red row (1), a green site on a blue row
    // (2), a red site (3) and a blue site (4). Output order: blue, green, red.
    const struct {
        uint8_t pattern;
        uint8_t b, g, r;
    } cases[] = {{1, 19, 100, 7}, {2, 7, 100, 19}, {3, 22, 13, 100}, {4, 100, 13, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pattern " << int(c.pattern));
        std::vector<uint8_t> dst(27 + 4, test::UNTOUCHED);
        ZRVBASE::PixelDataDebayer(FRAME3X3.data(), 3, 3, 8, dst.data(), c.pattern);
        std::vector<uint8_t> want(27, 0);
        want[12] = c.b;
        want[13] = c.g;
        want[14] = c.r;
        EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 27), want);
        EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 27, dst.end()), std::vector<uint8_t>(4, test::UNTOUCHED));
    }
}

TEST(Debayer, SixteenBitSumsDoNotOverflow) {
    const std::vector<uint8_t> src =
        test::bytes16({65535, 65534, 65535, 65533, 65535, 65534, 65535, 65535, 65535});
    std::vector<uint8_t> dst(27 * 2);
    ZRVBASE::PixelDataDebayer(src.data(), 3, 3, 16, dst.data(), 4);  // blue site
    std::vector<uint16_t> out = test::samples16(dst.data(), 27);
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + 12, out.begin() + 15), (std::vector<uint16_t>{65535, 65534, 65535}));
    ZRVBASE::PixelDataDebayer(src.data(), 3, 3, 16, dst.data(), 1);  // green site, red left and right
    out = test::samples16(dst.data(), 27);
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + 12, out.begin() + 15), (std::vector<uint16_t>{65535, 65535, 65534}));
}

TEST(Debayer, EdgesAreZeroed) {
    constexpr uint32_t W = 5, H = 4;
    const std::vector<uint8_t> src(W * H, 200);
    std::vector<uint8_t> dst(3 * W * H, test::UNTOUCHED);
    ZRVBASE::PixelDataDebayer(src.data(), W, H, 8, dst.data(), 2);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const bool edge = y == 0 || y == H - 1 || x == 0 || x == W - 1;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(dst[(y * W + x) * 3 + ch], edge ? 0 : 200) << "x " << x << " y " << y;
        }
}

TEST(Debayer, FramesBelowThreeRowsGetOnlyZeroedRows) {
    for (uint32_t h : {1u, 2u}) {
        const std::vector<uint8_t> src(4 * h, 77);
        std::vector<uint8_t> dst(3 * 4 * h + 4, test::UNTOUCHED);
        ZRVBASE::PixelDataDebayer(src.data(), 4, h, 8, dst.data(), 3);
        EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.end() - 4), std::vector<uint8_t>(3 * 4 * h, 0));
        EXPECT_EQ(std::vector<uint8_t>(dst.end() - 4, dst.end()), std::vector<uint8_t>(4, test::UNTOUCHED));
    }
}

TEST(Debayer, UnknownPatternsDepthsAndBuffersWriteNothing) {
    std::vector<uint8_t> dst(27 * 2, test::UNTOUCHED);
    for (uint8_t pattern : {0, 5, 255}) ZRVBASE::PixelDataDebayer(FRAME3X3.data(), 3, 3, 8, dst.data(), pattern);
    for (uint32_t bits : {0u, 12u, 24u}) ZRVBASE::PixelDataDebayer(FRAME3X3.data(), 3, 3, bits, dst.data(), 1);
    ZRVBASE::PixelDataDebayer(nullptr, 3, 3, 8, dst.data(), 1);
    ZRVBASE::PixelDataDebayer(FRAME3X3.data(), 3, 3, 8, nullptr, 1);
    EXPECT_EQ(dst, std::vector<uint8_t>(27 * 2, test::UNTOUCHED));
}

TEST(Debayer, SourceAndOutputInOneBuffer) {
    constexpr uint32_t W = 9, H = 7;
    for (uint32_t bits : {8u, 16u}) {
        const size_t bytes = bits / 8, len = size_t(W) * H * bytes;
        const std::vector<uint8_t> src = test::noise<uint8_t>(len, 7 + bits, 0xFF);
        std::vector<uint8_t> separate(3 * len);
        ZRVBASE::PixelDataDebayer(src.data(), W, H, bits, separate.data(), 4);
        std::vector<uint8_t> shared(3 * len);
        std::copy(src.begin(), src.end(), shared.begin());
        ZRVBASE::PixelDataDebayer(shared.data(), W, H, bits, shared.data(), 4);
        EXPECT_EQ(shared, separate) << bits << " bits";
    }
}

// OpenCV names a Bayer code after the second row's second and third sites, so
// our top-left cells G B / R G, G R / B G, B G / G R, R G / G B are its GR,
// GB, RG and BG.
TEST(Debayer, InteriorMatchesOpenCv) {
    const int codes[] = {cv::COLOR_BayerGR2BGR, cv::COLOR_BayerGB2BGR, cv::COLOR_BayerRG2BGR,
                         cv::COLOR_BayerBG2BGR};
    constexpr int W = 37, H = 29;
    for (int bits : {8, 16}) {
        for (uint8_t pattern = 1; pattern <= 4; ++pattern) {
            SCOPED_TRACE(::testing::Message() << bits << " bits, pattern " << int(pattern));
            cv::Mat src(H, W, bits == 8 ? CV_8UC1 : CV_16UC1), bgr;
            const std::vector<uint16_t> values = test::noise<uint16_t>(size_t(W) * H, pattern * 31u + bits, 0xFFFF);
            for (int i = 0; i < W * H; ++i) {
                if (bits == 8)
                    src.data[i] = uint8_t(values[i]);
                else
                    src.ptr<uint16_t>()[i] = values[i];
            }
            cv::cvtColor(src, bgr, codes[pattern - 1]);
            cv::Mat ours(H, W, bits == 8 ? CV_8UC3 : CV_16UC3);
            ZRVBASE::PixelDataDebayer(src.data, W, H, uint32_t(bits), ours.data, pattern);
            const cv::Rect interior(1, 1, W - 2, H - 2);
            EXPECT_EQ(cv::norm(ours(interior), bgr(interior), cv::NORM_INF), 0.0);
        }
    }
}

}  // namespace

// Every streamed CCD model through the C API: scan, open, init, then single
// frames in each bin mode and depth, with a region, with the overscan
// option and in 3 x 3, checked pixel by pixel against the frame the
// simulated camera derived from the register block it decoded.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/ccd/CcdBinTable.h"
#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

class CcdModels : public CcdFixture, public ::testing::WithParamInterface<CcdModelRow> {
protected:
    const CcdModelRow& row() const { return GetParam(); }
    bool strip() const { return row().type == 902; }
    // Readout lines above the region's first delivered line.
    uint32_t dropped(uint32_t bin) const { return strip() ? 0 : EXTRA_LINES / bin; }

    void frame(uint32_t bits, uint32_t bin, const Region& r) {
        SCOPED_TRACE(testing::Message() << bits << " bits, bin " << bin << ", " << r.x << ", " << r.y << ", " << r.xsize
                                        << " x " << r.ysize);
        ASSERT_NO_FATAL_FAILURE(setUp(bits, bin, r));
        Picture p;
        ASSERT_EQ(expose(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        EXPECT_EQ(p.bpp, bits);
        const sim::CcdBlock b = ccdcam->block();
        EXPECT_EQ(b.vbin, bin == 4 ? 4 : bin);
        EXPECT_EQ(b.hbin, bin == 4 ? 2 : bin);
        EXPECT_EQ(b.lines, r.ysize + (strip() ? 0 : EXTRA_LINES));
        // Whole 512 KiB patches cover the frame.
        const uint64_t bytes = uint64_t(b.lineSize) * b.lines * 2;
        EXPECT_EQ((bytes + b.fill) % sim::CcdCamera::kPatch, 0u);
        EXPECT_LT(b.fill, sim::CcdCamera::kPatch);
        expectReadout(p, bits, bin, r.x, dropped(bin));
    }
};

TEST_P(CcdModels, OpensWithItsIdAndInitialises) {
    ASSERT_NO_FATAL_FAILURE(plugAndScan(row().type));
    EXPECT_EQ(std::string(id).rfind(row().prefix, 0), 0u) << id;
    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitZORVEX(h), 0u);
    // The defect list is read from camera memory, the cooler starts at 25.
    EXPECT_EQ(device->log().controls(0xCA).size() >= 3, true);
    bool drive25 = false;
    for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
        drive25 |= e.data == std::vector<uint8_t>{0x01, 25, 0x81};
    }
    EXPECT_TRUE(drive25);
    uint32_t w = 0, hgt = 0, bpp = 0;
    double cw = 0, ch = 0, pw = 0, ph = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hgt, &pw, &ph, &bpp), 0u);
    EXPECT_EQ(w, row().width);
    EXPECT_EQ(hgt, row().height);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), row().slots);
}

TEST_P(CcdModels, SingleFramesOfEveryBinMode) {
    ASSERT_NO_FATAL_FAILURE(openCcd(row().type));
    const uint32_t w = row().width, hgt = row().height;
    ASSERT_NO_FATAL_FAILURE(frame(16, 1, {w - 37, hgt - 23, 37, 23}));
    ASSERT_NO_FATAL_FAILURE(frame(8, 2, {7, 5, 33, 21}));
    ASSERT_NO_FATAL_FAILURE(frame(16, 4, {0, 0, w / 4, hgt / 4}));
    ASSERT_NO_FATAL_FAILURE(frame(8, 4, {w / 4 - 37, hgt / 4 - 23, 37, 23}));
}

// The region starts at the bin row's area without the overscan, which the
// effective area reports, below the dropped lines.
TEST_P(CcdModels, IgnoringTheOverscanShiftsTheRegion) {
    ASSERT_NO_FATAL_FAILURE(openCcd(row().type));
    const CcdBinTableRow* bin11 = binRow(row().type, 1);
    ASSERT_NE(bin11, nullptr);
    const uint32_t ex = bin11->effective.x, ey = bin11->effective.y;
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {7, 5, 33, 21}));
    Region e{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}),
              std::vector<uint32_t>({ex, ey, bin11->effective.xsize, bin11->effective.ysize}));
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 33u);
    if (strip()) {
        expectReadout(p, 16, 1, 7 + ex, 0);
        EXPECT_EQ(ccdcam->block().skipTop, ey + 5);
    } else {
        expectReadout(p, 16, 1, 7 + ex, ey + EXTRA_LINES);
    }
}

// 3 x 3: the region scaled by 3/2 is cut from the 2 x 2 frame and resized
// back (corners aligned); one model reads it as 2 x 2.
TEST_P(CcdModels, ThreeByThreeResizesTheTwoByTwoFrame) {
    ASSERT_NO_FATAL_FAILURE(openCcd(row().type));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 3, {10, 10, 100, 100}));
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 100u);
    ASSERT_EQ(p.height, 100u);
    if (strip()) {
        expectReadout(p, 16, 2, 10, 0);
        return;
    }
    const sim::CcdBlock b = ccdcam->block();
    EXPECT_EQ(b.skipTop, row().type == 916 ? 15u : 30u);  // rows binned or not
    EXPECT_EQ(b.lines, 150u + EXTRA_LINES);
    const uint32_t n = ccdcam->framesMade() - 1;
    const auto src = [&](uint32_t c, uint32_t r) { return double(converted(b, 2, 15 + c, 12 + r, n)); };
    int checked = 0;
    for (uint32_t j = 0; j < 100; j += 3) {
        for (uint32_t i = 0; i < 100; i += 3) {
            const double sx = i * 149.0 / 99, sy = j * 149.0 / 99;
            const uint32_t x0 = uint32_t(sx), y0 = uint32_t(sy), x1 = std::min(x0 + 1, 149u), y1 = std::min(y0 + 1, 149u);
            const double a = src(x0, y0), bb = src(x1, y0), c = src(x0, y1), d = src(x1, y1);
            if (std::max({a, bb, c, d}) - std::min({a, bb, c, d}) > 20000) continue;  // the pattern wraps here
            const double fx = sx - x0, fy = sy - y0;
            const double v = (a * (1 - fx) + bb * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
            EXPECT_NEAR(p.sample(i, j), v, 1.0) << i << ", " << j;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

INSTANTIATE_TEST_SUITE_P(Models, CcdModels, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<CcdModelRow>& info) { return std::string(info.param.name); });

// The camera whose bin modes read more lines than its image has (2750 of
// 2720 at 1 x 1): after an init and each bin mode, with no region call, the
// single frame is the binned image GetZORVEXChipInfo reports, its first
// readout lines, on which the effective area (the bin row's) lies; the
// whole image set as a region delivers the same size.
class TallReadout : public CcdFixture {};

TEST_F(TallReadout, PlainFrameIsTheReportedImage) {
    constexpr uint32_t ZRVK91A = 903, WIDTH = 3584, HEIGHT = 2720;
    ASSERT_NO_FATAL_FAILURE(openCcd(ZRVK91A));
    uint32_t w = 0, hgt = 0, bpp = 0;
    double cw = 0, ch = 0, pw = 0, ph = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hgt, &pw, &ph, &bpp), 0u);
    ASSERT_EQ(w, WIDTH);
    ASSERT_EQ(hgt, HEIGHT);
    for (uint32_t bin : {1u, 2u, 4u}) {
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        if (bin > 1) {
            ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        }
        Picture p;
        ASSERT_EQ(expose(&p), 0u);
        ASSERT_EQ(p.width, w / bin);
        ASSERT_EQ(p.height, hgt / bin);
        expectReadout(p, 16, bin, 0, 0);
        const CcdBinTableRow* b = binRow(ZRVK91A, bin);
        ASSERT_NE(b, nullptr);
        Region e{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}),
                  std::vector<uint32_t>({b->effective.x, b->effective.y, b->effective.xsize, b->effective.ysize}));
        EXPECT_LE(e.x + e.xsize, p.width);
        EXPECT_LE(e.y + e.ysize, p.height);
    }
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, w / 4, hgt / 4), 0u);
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(p.width, w / 4);
    EXPECT_EQ(p.height, hgt / 4);
}

// 3 x 3 is the 2 x 2 readout resized, set like any bin mode: after a 3 x 3
// region, 2 x 2 and its whole image, 3 x 3 again delivers its whole image
// (not the earlier region's size), with the 2 x 2 row's effective area
// (24, 0, 1676, 1264) on it at two thirds: columns 16..1132, rows 0..841.
class ThreeByThreeAgain : public CcdFixture {};

TEST_F(ThreeByThreeAgain, DeliversTheWholeImageAfterTwoByTwo) {
    constexpr uint32_t ZRVK71A = 900, WIDTH = 3584, HEIGHT = 2576;
    ASSERT_NO_FATAL_FAILURE(openCcd(ZRVK71A));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 3, {0, 0, 100, 100}));
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 100u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {0, 0, WIDTH / 2, HEIGHT / 2}));
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, WIDTH / 2);
    ASSERT_EQ(SetZORVEXBinMode(h, 3, 3), 0u);
    // Two thirds of the 2 x 2 frame, rounded down.
    const uint32_t w = WIDTH / 2 * 2 / 3, hgt = HEIGHT / 2 * 2 / 3;
    Region e{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({16, 0, 1117, 842}));
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, hgt);
    EXPECT_EQ(ccdcam->block().hbin, 2) << "read as 2 x 2";
}

}  // namespace

// The cameras that read from the sensor's top down to the region's last
// line, in host order: the lines read, the region cut at (x, y), the whole
// image after a smaller region, the strips with their exposure trim, the
// trigger and the prefixed filter order.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K13 = 898, K20 = 16, K16T = 905, K77 = 894;

struct TopDownRow {
    const char* name;
    uint32_t type, bin;
    Region region;
    uint32_t bits;
    uint32_t packets;
};

void PrintTo(const TopDownRow& r, std::ostream* os) { *os << r.name; }

class TopDownFrames : public OldCcdFixture, public testing::WithParamInterface<TopDownRow> {};

TEST_P(TopDownFrames, LinesDownToTheRegionsBottom) {
    const TopDownRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_NO_FATAL_FAILURE(setUp(row.bits, row.bin, row.region));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, row.region.xsize);
    EXPECT_EQ(p.height, row.region.ysize);
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(b.verticalSize, row.region.y + row.region.ysize);
    EXPECT_EQ(b.hbin, row.bin);
    EXPECT_EQ(b.skipTop, 0);
    EXPECT_EQ(camera->blocksReceived(), 2u);
    EXPECT_EQ(dataPackets(), row.packets);
    const uint64_t line = b.lineSize;
    const Region& r = row.region;
    ASSERT_NO_FATAL_FAILURE(
        expectPixels(p, [&](uint32_t c, uint32_t rr) { return f((r.y + rr) * line + r.x + c); }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TopDownFrames,
    testing::Values(TopDownRow{"K13_lines_100_to_600", K13, 1, {0, 100, 3108, 500}, 16, 92},
                    TopDownRow{"K13_whole", K13, 1, {0, 0, 3108, 3086}, 16, 469},
                    TopDownRow{"K13_4x4_8bit", K13, 4, {700, 0, 84, 778}, 8, 298},
                    TopDownRow{"K20_3x3_whole", K20, 3, {0, 0, 1380, 1376}, 16, 928},
                    TopDownRow{"K20_2x2_far_corner", K20, 2, {2000, 2000, 72, 64}, 16, 1194},
                    TopDownRow{"K16T_lines_100_to_300", K16T, 1, {0, 100, 3584, 200}, 16, 75},
                    TopDownRow{"K16T_4x4_8bit", K16T, 4, {10, 600, 50, 44}, 8, 1127}),
    [](const testing::TestParamInfo<TopDownRow>& i) { return std::string(i.param.name); });

class TopDown : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

// A region is checked on the bin row's whole frame, not on the lines the
// last region left: after a small region the whole binned image is taken, at
// either binning, and a region that reaches lower reads down to its bottom
// and delivers its own pixels. A region after a focus strip reads from the
// sensor's top again.
TEST_P(TopDown, WholeImageAfterASmallerRegion) {
    ASSERT_NO_FATAL_FAILURE(openModel(GetParam()));
    uint32_t w = 0, hh = 0, bpp = 0;
    double cw = 0, ch = 0, pw = 0, ph = 0;
    ASSERT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hh, &pw, &ph, &bpp), 0u);
    for (uint32_t bin : {2u, 1u}) {
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 100, 64, 100), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, 0, 0, w / bin, hh / bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 100, 64, 100), 0u);
        EXPECT_NE(SetZORVEXResolution(h, 0, 1, 64, hh / bin), 0u);
    }
    const Region low{w - 37, hh - 23, 37, 23};
    ASSERT_EQ(SetZORVEXResolution(h, low.x, low.y, low.xsize, low.ysize), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    ASSERT_EQ(p.width, low.xsize);
    ASSERT_EQ(p.height, low.ysize);
    EXPECT_EQ(camera->block().verticalSize, hh);
    ASSERT_NO_FATAL_FAILURE(
        expectPixels(p, [&](uint32_t c, uint32_t r) { return f(uint64_t(low.y + r) * w + low.x + c); }));

    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 300), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 300), 0u);
    ASSERT_EQ(takeSingle(&p), 0u);
    ASSERT_EQ(p.height, 300u);
    EXPECT_EQ(camera->block().skipTop, 0);
    EXPECT_EQ(camera->block().verticalSize, 300);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t r) { return f(uint64_t(r) * w + c); }));
}

INSTANTIATE_TEST_SUITE_P(Models, TopDown, testing::Values(K13, K20, K16T, K77));

class TopDownStrips : public OldCcdFixture {};

// The strip takes 30 ms off the block's exposure at each call, or flags an
// exposure of 30 ms or less in the block's byte 36 and keeps it.
TEST_F(TopDownStrips, ExposureTrimAndSkips) {
    ASSERT_NO_FATAL_FAILURE(openModel(K13));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 8, 8), 0u);
    struct Row {
        double us;
        int calls;
        uint32_t ms;
        uint8_t flag;
    };
    for (const Row& r : {Row{100000, 1, 70, 0}, Row{100000, 2, 40, 0}, Row{20000, 1, 20, 1}, Row{100000, 4, 10, 1}}) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        for (int i = 0; i < r.calls; ++i) ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 300), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        EXPECT_EQ(camera->block().exptimeMs, r.ms) << r.us << " x" << r.calls;
        EXPECT_EQ(camera->block().focusFlag, r.flag) << r.us << " x" << r.calls;
    }
    EXPECT_EQ(camera->block().skipTop, 1100);
    EXPECT_EQ(camera->block().skipBottom, 1786);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 10), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().skipBottom, 2886);
    EXPECT_EQ(p.width, 3108u);
    EXPECT_EQ(p.height, 200u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 3108 + c); }));
}

TEST_F(TopDownStrips, LargestSensorsStripAtTheBottom) {
    ASSERT_NO_FATAL_FAILURE(openModel(K20));
    for (uint32_t y : {1007u, 1008u}) {
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, y), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        EXPECT_EQ(camera->block().skipTop, 3928) << y;
        EXPECT_EQ(camera->block().skipBottom, 0) << y;
    }
    // This model has the trigger.
    device->log().clear();
    ASSERT_EQ(SetZORVEXTrigerFunction(h, 1), 0u);
    EXPECT_EQ(commands(), (std::vector<std::vector<uint8_t>>{{0xFE, 1}}));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_TRIGERFUNCTION), 0u);
}

TEST_F(TopDownStrips, SixteenTakesTheShutterCamerasOrderAndStrip) {
    ASSERT_NO_FATAL_FAILURE(openModel(K16T));
    platform::clock::setScale(20);
    char order[] = "2";
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(controls(FILTER_ORDER).back().data, (std::vector<uint8_t>{0x5A, 2}));
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 700), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_EQ(camera->block().skipTop, 2374);
    EXPECT_EQ(camera->block().word20, 0);
    // The strip's own light-sensitive columns, in its pixels.
    Region e{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({40, 0, 3336, 200}));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_SHUTTER), ZORVEX_ERROR);
}

}  // namespace

namespace {

using namespace oldccdtest;

class FullFrameK77 : public OldCcdFixture {};

// Square bins read down to the region's bottom; any other pair reads the
// whole frame binned on the sensor; a factor of 0 is refused.
TEST_F(FullFrameK77, SquareAndGenericRows) {
    ASSERT_NO_FATAL_FAILURE(openModel(K77));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 100, 100, 100}));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(dataPackets(), 40u);
    EXPECT_EQ(camera->block().verticalSize, 200);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(100 + r) * 4096 + c); }));

    ASSERT_EQ(SetZORVEXBinMode(h, 1, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 10, 10, 64, 64), 0u);
    device->log().clear();
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, 4096u);
    EXPECT_EQ(p.height, 1360u);
    EXPECT_EQ(dataPackets(), 4096u * 1360 * 2 / 40960);
    EXPECT_EQ(camera->block().hbin, 1);
    EXPECT_EQ(camera->block().vbin, 2);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 4096 + c); }));

    EXPECT_NE(SetZORVEXBinMode(h, 0, 2), 0u);
    EXPECT_NE(SetZORVEXBinMode(h, 2, 0), 0u);
    EXPECT_NE(SetZORVEXBinMode(h, 256, 1), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 3, 3), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 1368, 906), 0u);
    EXPECT_NE(SetZORVEXResolution(h, 0, 0, 1369, 906), 0u);
}

// The strip around line 4y; each call takes 30 ms off the block's exposure.
TEST_F(FullFrameK77, StripAndItsExposure) {
    ASSERT_NO_FATAL_FAILURE(openModel(K77));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 8, 8), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 100000), 0u);
    struct Row {
        uint32_t y;
        uint16_t top, bottom;
        uint32_t ms;
        uint8_t flag;
    };
    for (const Row& r : {Row{10, 0, 2520, 70, 0}, Row{300, 1100, 1420, 40, 0}, Row{656, 2520, 0, 10, 0},
                         Row{655, 2520, 0, 10, 1}}) {
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, r.y), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(b.skipTop, r.top) << r.y;
        EXPECT_EQ(b.skipBottom, r.bottom) << r.y;
        EXPECT_EQ(b.exptimeMs, r.ms) << r.y;
        EXPECT_EQ(b.focusFlag, r.flag) << r.y;
    }
}

}  // namespace

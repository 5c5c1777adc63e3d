// The partial-readout camera: the region's lines are the only ones read, in
// host order, with the newer two-send block; its shutter and its prefixed
// filter order.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K16S = 892;
constexpr uint8_t SHUTTER = 0xC7;

struct PartialRow {
    const char* name;
    uint32_t bin;
    Region region;
    bool ignoreOverscan;
    uint16_t skipTop, skipBottom;
    uint32_t lineSize;
    uint32_t firstColumn;  // of the region in the transferred lines
    uint32_t packets;
    uint32_t bits;
};

void PrintTo(const PartialRow& r, std::ostream* os) { *os << r.name; }

class PartialReadout : public OldCcdFixture, public testing::WithParamInterface<PartialRow> {};

TEST_P(PartialReadout, OnlyTheRegionsLines) {
    const PartialRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(K16S));
    if (row.ignoreOverscan) {
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(setUp(row.bits, row.bin, row.region));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, row.region.xsize);
    EXPECT_EQ(p.height, row.region.ysize);
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(camera->blocksReceived(), 2u);  // the newer firmware takes the block twice
    EXPECT_EQ(b.verticalSize, row.region.ysize);
    EXPECT_EQ(b.skipTop, row.skipTop);
    EXPECT_EQ(b.skipBottom, row.skipBottom);
    EXPECT_EQ(b.hbin, row.bin);
    EXPECT_EQ(b.skipPixels, 0);
    EXPECT_EQ(b.lineSize, row.lineSize);
    EXPECT_EQ(dataPackets(), row.packets);
    // The region's lines, SKIP_TOP lines down the sensor.
    const uint64_t line = row.lineSize;
    ASSERT_NO_FATAL_FAILURE(expectPixels(
        p, [&](uint32_t c, uint32_t r) { return f((row.skipTop + r) * line + row.firstColumn + c); }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PartialReadout,
    testing::Values(PartialRow{"lines_100_to_300", 1, {0, 100, 3584, 200}, false, 100, 2274, 3584, 0, 88, 16},
                    // SKIP_BOTTOM counts from the region's own line: 2574 - 100 - 0.
                    PartialRow{"inside_effective", 1, {10, 0, 100, 100}, true, 28, 2474, 3584, 44, 44, 16},
                    PartialRow{"bin2_8bit", 2, {1700, 1200, 92, 87}, false, 1200, 0, 1792, 1700, 20, 8},
                    PartialRow{"bin3_whole", 3, {0, 0, 1196, 858}, false, 0, 0, 1196, 0, 2005, 16},
                    PartialRow{"bin4_last_lines", 4, {0, 600, 896, 44}, false, 600, 0, 896, 0, 77, 16}),
    [](const testing::TestParamInfo<PartialRow>& i) { return std::string(i.param.name); });

class PartialRegions : public OldCcdFixture {};

// A region whose lines would pass the row's last line is refused in either
// ignoreoverscan form, so SKIP_BOTTOM never wraps; the 4x4 row counts its
// own 644 lines.
TEST_F(PartialRegions, LinesStayInsideTheRow) {
    ASSERT_NO_FATAL_FAILURE(openModel(K16S));
    struct Row {
        uint32_t bin;
        bool ignore;
        Region region;
        bool accepted;
    };
    const Row rows[] = {
        {4, false, {0, 600, 896, 44}, true},  {4, false, {0, 601, 896, 44}, false},
        {4, true, {0, 620, 10, 10}, true},    {4, true, {0, 630, 10, 10}, false},
        {1, true, {0, 0, 3364, 2546}, true},  {1, true, {0, 0, 3364, 2547}, false},
        {1, true, {0, 0, 3551, 10}, false},   {3, false, {0, 0, 1196, 858}, true},
        {3, false, {0, 0, 1197, 858}, false},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.ignore ? 1 : 0), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, r.bin, r.bin), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, r.region.x, r.region.y, r.region.xsize, r.region.ysize) == 0, r.accepted)
            << r.bin << ": " << r.region.x << ", " << r.region.y << ", " << r.region.xsize << " x " << r.region.ysize;
    }
}

class ShutterAndWheel : public OldCcdFixture {};

TEST_F(ShutterAndWheel, ShutterBytesAndTheBlocksMode) {
    ASSERT_NO_FATAL_FAILURE(openModel(K16S));
    struct Row {
        uint8_t state, sent, mode;
    };
    const Row rows[] = {{0, 0, 0}, {1, 1, 1}, {5, 2, 0}, {1, 1, 1}};
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 8, 8), 0u);
    for (const Row& r : rows) {
        ASSERT_EQ(ControlZORVEXShutter(h, r.state), 0u);
        EXPECT_EQ(controls(SHUTTER).back().data, std::vector<uint8_t>{r.sent}) << int(r.state);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        EXPECT_EQ(camera->block().shutterMode, r.mode) << int(r.state);
    }
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_SHUTTER), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BIN3X3MODE), 0u);
}

TEST_F(ShutterAndWheel, PrefixedFilterOrder) {
    ASSERT_NO_FATAL_FAILURE(openModel(K16S));
    platform::clock::setScale(20);
    char order[] = "5";
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(controls(FILTER_ORDER).back().data, (std::vector<uint8_t>{0x5A, 5}));
    char status = 0;
    EXPECT_TRUE(test::waitFor([&] { return GetZORVEXCFWStatus(h, &status) == 0 && status == '5'; },
                              test::CAMERA_PATIENCE_MS));
    char two[] = "12";
    EXPECT_NE(SendOrder2ZORVEXCFW(h, two, 2), 0u);
    EXPECT_EQ(controls(FILTER_ORDER).size(), 1u);
}

// The strip around line 4y: 3584 x 200 from line 0, host order.
TEST_F(ShutterAndWheel, FocusStrip) {
    ASSERT_NO_FATAL_FAILURE(openModel(K16S));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 8, 8), 0u);
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 10), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().skipTop, 0);
    EXPECT_EQ(camera->block().skipBottom, 2374);
    EXPECT_EQ(camera->block().word20, 0);
    EXPECT_EQ(camera->block().const30, 25);
    EXPECT_EQ(p.width, 3584u);
    EXPECT_EQ(p.height, 200u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 3584 + c); }));
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 700), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_EQ(camera->block().skipTop, 2374);
    EXPECT_EQ(camera->block().skipBottom, 0);
}

}  // namespace

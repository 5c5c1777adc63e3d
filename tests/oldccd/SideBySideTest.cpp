// The two cameras whose field lines come side by side in groups of four:
// the split into even and odd lines, the pair and quad sums, the strip, and
// what the base-derived one leaves to the base camera.
#include <algorithm>

#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K15PRO = 453, K15 = 400;
constexpr uint32_t SIDE_WIDTH = 3328;

uint16_t sumOf(uint64_t first, uint32_t n) {
    uint32_t s = 0;
    for (uint32_t j = 0; j < n; ++j) s += f(first + j);
    return static_cast<uint16_t>(std::min<uint32_t>(s, 0xFFFF));
}

// Output (x, y) of the split: transferred line y / 2 after `skip`, groups of
// four; the last position of an odd line receives nothing.
uint16_t split(uint64_t skip, uint32_t x, uint32_t y) {
    const uint64_t line = skip + uint64_t(y / 2) * 2 * SIDE_WIDTH;
    if (y % 2 == 0) {
        if (x == SIDE_WIDTH - 1) return f(line);  // group 0's g0 over the last g3
        return f(line + 4 * (x / 2) + 2 + x % 2);
    }
    if (x % 2 == 0) return f(line + 4 * (x / 2) + 1);
    const uint32_t k = (x + 1) / 2;
    return k < SIDE_WIDTH / 2 ? f(line + 4 * k) : 0;
}

struct SideRow {
    const char* name;
    uint32_t type, bin;
    Region region;
    uint32_t packets;
};

void PrintTo(const SideRow& r, std::ostream* os) { *os << r.name; }

class SideBySideFrames : public OldCcdFixture, public testing::WithParamInterface<SideRow> {};

TEST_P(SideBySideFrames, SplitAndSummed) {
    const SideRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_NO_FATAL_FAILURE(setUp(16, row.bin, row.region));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, row.region.xsize);
    EXPECT_EQ(p.height, row.region.ysize);
    EXPECT_EQ(dataPackets(), row.packets);
    EXPECT_EQ(GetZORVEXReadingProgress(h), 100.0);  // the packets are counted
    const Region& r = row.region;
    const uint64_t skip = camera->block().skipPixels;
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) -> uint16_t {
        const uint32_t x = r.x + c, y = r.y + rr;
        if (row.bin == 1) return split(skip, x, y);
        if (row.bin == 2) return sumOf(skip + 2 * (uint64_t(y) * 1664 + x), 2);
        return sumOf(skip + 4 * (uint64_t(y) * 832 + x), 4);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SideBySideFrames,
    testing::Values(SideRow{"K15PRO_1x1_whole", K15PRO, 1, {0, 0, 3328, 2030}, 508},
                    SideRow{"K15PRO_2x2", K15PRO, 2, {1600, 1000, 64, 15}, 254},
                    SideRow{"K15PRO_4x4", K15PRO, 4, {0, 0, 832, 507}, 1},
                    SideRow{"K15_1x1_right_edge", K15, 1, {3300, 7, 28, 30}, 508},
                    SideRow{"K15_4x4", K15, 4, {800, 500, 32, 7}, 1}),
    [](const testing::TestParamInfo<SideRow>& i) { return std::string(i.param.name); });

class SideBySide : public OldCcdFixture {};

// The strip is set although the call answers a failure; it keeps the bin
// mode's leading samples and goes through the split.
TEST_F(SideBySide, FocusStripAnswersFailureButIsSet) {
    ASSERT_NO_FATAL_FAILURE(openModel(K15PRO));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 16, 16}));
    EXPECT_EQ(SetZORVEXFocusSetting(h, 0, 300), ZORVEX_ERROR);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(b.skipTop, 550);
    EXPECT_EQ(b.skipBottom, 365);
    EXPECT_EQ(b.skipPixels, 1500);
    EXPECT_EQ(b.lineSize, 6656);
    EXPECT_EQ(b.verticalSize, 100);
    EXPECT_EQ(b.const30, 25);
    EXPECT_EQ(p.width, 3328u);
    EXPECT_EQ(p.height, 200u);
    // The camera skips the 550 lines above the strip.
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return split(1500 + 550 * 6656, c, r); }));
    struct Row {
        uint32_t y;
        uint16_t top, bottom;
    };
    for (const Row& r : {Row{49, 0, 965}, Row{50, 50, 865}, Row{457, 864, 51}, Row{458, 965, 0}}) {
        EXPECT_EQ(SetZORVEXFocusSetting(h, 0, r.y), ZORVEX_ERROR);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        EXPECT_EQ(camera->block().skipTop, r.top) << r.y;
        EXPECT_EQ(camera->block().skipBottom, r.bottom) << r.y;
    }
    // The next region restores the frame mode the strip left.
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 16, 16), 0u);
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().frameModeFlag, 1);
    EXPECT_EQ(camera->block().skipTop, 0);
}

// (1, 2) is no mode: refused, the 4x4 row stays; the base-derived model has
// no wheel and no cancel commands of its own, and both report the same
// controls.
TEST_F(SideBySide, OtherPairsAndWhatTheBaseKeeps) {
    ASSERT_NO_FATAL_FAILURE(openModel(K15));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    EXPECT_EQ(SetZORVEXBinMode(h, 1, 2), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 832, 507), 0u);
    EXPECT_NE(SetZORVEXResolution(h, 0, 0, 833, 507), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(camera->block().hbin, 2);
    EXPECT_EQ(camera->block().vbin, 2);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), ZORVEX_ERROR);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    device->log().clear();
    CancelZORVEXExposingAndReadout(h);
    EXPECT_TRUE(commands().empty());
    for (uint32_t id : {CONTROL_GAIN, CONTROL_OFFSET, CONTROL_EXPOSETIME, CONTROL_SPEED, CONTROL_BITSMODE,
                        CONTROL_COOLTEMP, CONTROL_COOLPWMSET, CAM_BIN4X4MODE, CAM_SINGLEFRAME}) {
        EXPECT_EQ(IsZORVEXControlAvailable(h, id), 0u) << id;
    }
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_CFWORDER), ZORVEX_ERROR);
}

}  // namespace

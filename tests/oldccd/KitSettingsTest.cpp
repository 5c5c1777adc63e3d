// What the family's setters put into the register block, the region rules,
// the focus strips and the controls, read back from the block the simulated
// camera decoded.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

class KitSettings : public OldCcdFixture {};

TEST_F(KitSettings, SettersFillTheBlockSentWithTheExposure) {
    ASSERT_NO_FATAL_FAILURE(openModel(895));
    struct Row {
        double gain, offset, us;
        uint32_t speed;
        uint8_t wantGain, wantOffset;
        uint32_t wantMs;  // as sent: below 2 ms as 1
    };
    const Row rows[] = {
        {0, 140, 1000, 0, 0, 140, 1},
        {63, 0, 1999, 1, 63, 0, 1},
        {62.7, 255, 123456, 1, 62, 255, 123},
        {10, 1, 3.6e9, 0, 10, 1, 3600000},
    };
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 16, 16), 0u);
    for (const Row& r : rows) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, r.offset), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, r.speed), 0u);
        const uint32_t before = camera->blocksReceived();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        EXPECT_EQ(camera->blocksReceived(), before + 3);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(b.gain, r.wantGain) << r.gain;
        EXPECT_EQ(b.offset, r.wantOffset);
        EXPECT_EQ(b.exptimeMs, r.wantMs) << r.us;
        EXPECT_EQ(b.speed, r.speed);
        EXPECT_EQ(b.frameModeFlag, 1);
        EXPECT_EQ(b.const30, 30);
        EXPECT_EQ(b.word20, 1);
        EXPECT_EQ(b.const36, 100);
        EXPECT_EQ(b.focusFlag, 0);
    }
    // Out of range: refused, the block keeps what it had.
    EXPECT_NE(SetZORVEXParam(h, CONTROL_SPEED, 2), 0u);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_GAIN, 300.7), 0u);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_EXPOSETIME, 500), 0u);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_EXPOSETIME, 3.7e9), 0u);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_EXPOSETIME, NAN), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_EQ(camera->block().speed, 0);
    EXPECT_EQ(camera->block().gain, 10);
    EXPECT_EQ(camera->block().exptimeMs, 3600000u);
}

struct RegionRow {
    uint32_t type, bin;
    bool ignore;
    Region region;
    bool accepted;
};

const RegionRow REGION_ROWS[] = {
    {895, 1, false, {0, 0, 2048, 1500}, true},
    {895, 1, false, {1, 0, 2048, 1500}, false},
    {895, 1, false, {0, 1, 2048, 1500}, false},
    {895, 1, true, {0, 0, 2048, 1500}, true},  // the flag does not move this model's region
    {896, 1, true, {0, 0, 2856, 2240}, false},
    {896, 1, true, {2856 - 50 - 8, 2240 - 19 - 8, 8, 8}, true},
    {896, 1, true, {2856 - 50 - 7, 0, 8, 8}, false},
    {897, 4, false, {0, 0, 896, 682}, true},
    {897, 4, false, {0, 0, 897, 682}, false},
    {897, 2, true, {0, 1364 - 13 - 10, 10, 11}, false},
    {897, 1, false, {0xFFFFFFF0u, 0, 32, 32}, false},
};

class RegionRules : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

// A region fits the converted frame of the bin mode; with ignoreoverscan on
// a model that honours it, it must fit once moved into the effective area.
// A refused region leaves the one in force.
TEST_P(RegionRules, RegionsFitWhereTheyAreCut) {
    ASSERT_NO_FATAL_FAILURE(openModel(GetParam()));
    for (const RegionRow& r : REGION_ROWS) {
        if (r.type != GetParam()) continue;
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.ignore ? 1 : 0), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, r.bin, r.bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 4, 4), 0u);
        const uint32_t result = SetZORVEXResolution(h, r.region.x, r.region.y, r.region.xsize, r.region.ysize);
        EXPECT_EQ(result == 0, r.accepted) << r.region.x << " " << r.region.y << " " << r.region.xsize << " "
                                           << r.region.ysize;
        if (result != 0) {
            Picture p;
            ASSERT_EQ(takeSingle(&p), 0u);
            EXPECT_EQ(p.width, 4u);
            EXPECT_EQ(p.height, 4u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, RegionRules, testing::Values(895u, 896u, 897u));

// The 4x4 row reads HBIN 2, VBIN 4; a bin request without a row of its own
// is refused and the mode stays.
TEST_F(KitSettings, FourByFourRowAndNoOtherRequests) {
    ASSERT_NO_FATAL_FAILURE(openModel(896));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    for (const auto& bin : {std::pair<uint32_t, uint32_t>{3, 3}, {1, 2}, {0, 0}, {5, 5}}) {
        EXPECT_EQ(SetZORVEXBinMode(h, bin.first, bin.second), ZORVEX_ERROR) << bin.first << " x " << bin.second;
    }
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 768, 560), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, 768u);
    EXPECT_EQ(camera->block().hbin, 2);
    EXPECT_EQ(camera->block().vbin, 4);
    EXPECT_EQ(camera->block().lineSize, 1536);
    EXPECT_NE(SetZORVEXResolution(h, 0, 0, 769, 8), 0u);
}

struct StripRow {
    uint32_t type, y;
    uint16_t top, bottom;
    bool sentAtOnce;
};

void PrintTo(const StripRow& r, std::ostream* os) { *os << r.type << " y " << r.y; }

// Each model's strip: its line, the samples ahead of it and its overscan area.
struct StripShape {
    uint32_t type, width, skip;
    Region overscan;
};
const StripShape STRIP_SHAPES[] = {
    {895, 2048, 234, {2000, 7, 20, 180}},
    {896, 2856, 750, {2960, 7, 40, 180}},
    {897, 3468, 750, {17, 7, 20, 180}},
};

class FocusStrips : public OldCcdFixture, public testing::WithParamInterface<StripRow> {};

// The strip's skips around line 4y, clamped at both edges; the strip frame
// is the full line by 200 lines from line SKIP_TOP, after the leading samples.
TEST_P(FocusStrips, SkipsAndFrame) {
    const StripRow& row = GetParam();
    const StripShape* shape = std::find_if(std::begin(STRIP_SHAPES), std::end(STRIP_SHAPES),
                                           [&](const StripShape& s) { return s.type == row.type; });
    ASSERT_NE(shape, std::end(STRIP_SHAPES));
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
    const uint32_t before = camera->blocksReceived();
    ASSERT_EQ(SetZORVEXFocusSetting(h, 123, row.y), 0u);
    EXPECT_EQ(camera->blocksReceived(), before + (row.sentAtOnce ? 3 : 0));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(b.skipTop, row.top);
    EXPECT_EQ(b.skipBottom, row.bottom);
    EXPECT_EQ(b.verticalSize, 200);
    EXPECT_EQ(b.hbin, 1);
    EXPECT_EQ(b.frameModeFlag, 0);
    EXPECT_EQ(b.speed, 1);
    EXPECT_EQ(b.const30, 0);
    EXPECT_EQ(b.lineSize, shape->width);
    EXPECT_EQ(p.width, shape->width);
    EXPECT_EQ(p.height, 200u);
    Region e{9, 9, 0, 0};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({0, 0, shape->width, 200}));
    Region o{};
    ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({o.x, o.y, o.xsize, o.ysize}),
              std::vector<uint32_t>({shape->overscan.x, shape->overscan.y, shape->overscan.xsize, shape->overscan.ysize}));
    const uint64_t skip = shape->skip, line = shape->width;
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t r) { return f(skip + (row.top + r) * line + c); }));
}

INSTANTIATE_TEST_SUITE_P(Strips, FocusStrips,
                         testing::Values(StripRow{895, 10, 0, 1300, true}, StripRow{895, 360, 1300, 0, true},
                                         StripRow{895, 100, 300, 1000, true}, StripRow{896, 10, 0, 2040, false},
                                         StripRow{896, 600, 2040, 0, false}, StripRow{897, 10, 0, 2528, false},
                                         StripRow{897, 300, 1100, 1428, false},
                                         StripRow{897, 700, 2528, 0, false}));

TEST_F(KitSettings, ControlsOfThePlainModels) {
    ASSERT_NO_FATAL_FAILURE(openModel(897));
    // The model's list, and the significant bits (55), which every camera reads.
    const uint32_t offered[] = {6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24, 26, 34, 35, 44, 55, 57};
    for (uint32_t id = 0; id < 64; ++id) {
        const bool want = std::find(std::begin(offered), std::end(offered), id) != std::end(offered);
        EXPECT_EQ(IsZORVEXControlAvailable(h, id) == 0, want) << id;
    }
    struct Range {
        uint32_t id;
        double min, max, step;
    };
    const Range ranges[] = {{CONTROL_GAIN, 0, 63, 1},
                            {CONTROL_OFFSET, 0, 255, 1},
                            {CONTROL_EXPOSETIME, 1000, 3.6e9, 1000},
                            {CONTROL_SPEED, 0, 1, 1},
                            {CONTROL_COOLPWMSET, 0, 255, 1}};
    for (const Range& r : ranges) {
        double lo = -1, hi = -1, step = -1;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, r.id, &lo, &hi, &step), 0u) << r.id;
        EXPECT_EQ(lo, r.min);
        EXPECT_EQ(hi, r.max);
        EXPECT_EQ(step, r.step);
    }
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), 1.0);  // this model starts at the faster speed
}

}  // namespace

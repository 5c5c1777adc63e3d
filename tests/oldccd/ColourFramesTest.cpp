// The colour models' readouts, pixel by pixel against the transferred
// samples: the two-field weave and its 4x4 pair sums, and the four-channel
// weave (shifted or not), cuts, mirrors, interleave and capped sums, each
// with its focus strip.
#include <algorithm>

#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

uint16_t cappedSum(uint32_t a, uint32_t b) { return static_cast<uint16_t>(std::min<uint32_t>(a + b, 0xFFFF)); }

// A four-channel camera's intermediate frame: which transferred sample lands
// at position p of line `line` (none: the position stays 0).
struct Weave {
    uint32_t width;
    bool shifted;
    uint64_t skip;
    uint16_t at(uint32_t p, uint32_t line) const {
        const uint64_t run = uint64_t(line / 2) * 2 * width;
        if (!shifted) return f(skip + run + 2 * p + line % 2);
        if (line % 2 == 0) return p == 0 ? 0 : f(skip + run + 2 * (p - 1) + 1);
        return f(skip + run + (p == 0 ? 2 * (width - 1) + 1 : 2 * p));
    }
};

struct Cut {
    uint32_t x, y;
    bool mirrored;
};

struct Channels {
    uint32_t width;  // intermediate
    bool shifted;
    uint64_t skip;
    uint32_t h1, h2, h4;
    Cut full[4], left2, right2, left4, right4;

    uint16_t sample(const Cut& c, uint32_t h, uint32_t m, uint32_t n) const {
        return Weave{width, shifted, skip}.at(c.x + n, c.y + (c.mirrored ? h - 1 - m : m));
    }
    uint16_t full1(uint32_t x, uint32_t y) const { return sample(full[(y % 2) * 2 + x % 2], h1, y / 2, x / 2); }
    uint16_t sum2(uint32_t x, uint32_t y) const { return cappedSum(sample(left2, h2, y, x), sample(right2, h2, y, x)); }
    uint16_t sum4(uint32_t x, uint32_t y) const {
        const auto s = [&](uint32_t c) { return cappedSum(sample(left4, h4, y, c), sample(right4, h4, y, c)); };
        return cappedSum(s(2 * x), s(2 * x + 1));
    }
    // The strip whose camera skipped `top` transferred lines of `width`.
    uint16_t strip(uint32_t x, uint32_t y, uint32_t top) const {
        return Weave{width / 2, shifted, uint64_t(top) * width}.at(x, y);
    }
};

const Channels K24{2816, true, 1050, 1970, 1970, 985,
                   {{1408, 4, false}, {1, 1994, true}, {0, 12, true}, {1408, 1986, false}},
                   {0, 12, true}, {1408, 4, false}, {0, 6, true}, {1408, 4, false}};
const Channels K64{3328, false, 1190, 2320, 2320, 1160,
                   {{1664, 14, false}, {1, 2348, true}, {0, 8, true}, {1664, 2354, false}},
                   {0, 14, true}, {1664, 8, false}, {0, 9, true}, {1664, 4, false}};

// The two fields of the 3328 x 2030 camera: output line 2k is field-1 line
// k, 2k + 1 field-2 line k (field 2 starts 1015 lines on).
uint16_t k15l1(uint32_t x, uint32_t y) { return f(1200 + uint64_t((y % 2) * 1015 + y / 2) * 3328 + x); }
uint16_t k15l2(uint32_t x, uint32_t y) { return f(1120 + uint64_t(y) * 1664 + x); }
uint16_t k15l4(uint32_t x, uint32_t y) {
    const uint64_t i = uint64_t(y) * 832 + x;
    return cappedSum(f(2 * i), f(2 * i + 1));
}

struct ColourRow {
    const char* name;
    uint32_t type, bin;  // bin 0: the focus strip at centre line `region.y`
    Region region;
    uint32_t bits;
    uint32_t packets;
    uint16_t (*oracle)(uint32_t x, uint32_t y);  // in the converted frame
};

void PrintTo(const ColourRow& r, std::ostream* os) { *os << r.name; }

uint16_t k24Full(uint32_t x, uint32_t y) { return K24.full1(x, y); }
uint16_t k24Sum2(uint32_t x, uint32_t y) { return K24.sum2(x, y); }
uint16_t k24Sum4(uint32_t x, uint32_t y) { return K24.sum4(x, y); }
uint16_t k24Strip(uint32_t x, uint32_t y) { return K24.strip(x, y, 450); }  // centre 500
uint16_t k64Full(uint32_t x, uint32_t y) { return K64.full1(x, y); }
uint16_t k64Sum2(uint32_t x, uint32_t y) { return K64.sum2(x, y); }
uint16_t k64Sum4(uint32_t x, uint32_t y) { return K64.sum4(x, y); }
uint16_t k64Strip(uint32_t x, uint32_t y) { return K64.strip(x, y, 0); }  // centre 30
uint16_t k15lStrip(uint32_t x, uint32_t y) { return k15l2(x, 300 + y); }  // centre 200: 300 lines skipped

class ColourFrames : public OldCcdFixture, public testing::WithParamInterface<ColourRow> {};

TEST_P(ColourFrames, ConvertedAndCut) {
    const ColourRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    ASSERT_EQ(SetZORVEXBitsMode(h, row.bits), 0u);
    Region r = row.region;
    if (row.bin == 0) {
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, r.y), 0u);
        r = {0, 0, 0, 0};
    } else {
        ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    }
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    if (row.bin != 0) {
        EXPECT_EQ(p.width, r.xsize);
        EXPECT_EQ(p.height, r.ysize);
    }
    EXPECT_EQ(dataPackets(), row.packets);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) { return row.oracle(r.x + c, r.y + rr); }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ColourFrames,
    testing::Values(ColourRow{"K15L_1x1_whole", 891, 1, {0, 0, 3328, 2030}, 16, 508, k15l1},
                    ColourRow{"K15L_2x2", 891, 2, {1600, 990, 64, 25}, 16, 127, k15l2},
                    ColourRow{"K15L_4x4_8bit", 891, 4, {0, 0, 832, 508}, 8, 64, k15l4},
                    ColourRow{"K15L_strip", 891, 0, {0, 200, 0, 0}, 16, 26, k15lStrip},
                    ColourRow{"K24_1x1_whole", 893, 1, {0, 0, 2816, 3940}, 16, 793, k24Full},
                    ColourRow{"K24_2x2_corners", 893, 2, {0, 0, 1408, 1970}, 16, 397, k24Sum2},
                    ColourRow{"K24_4x4", 893, 4, {0, 0, 704, 985}, 16, 25, k24Sum4},
                    ColourRow{"K24_strip", 893, 0, {0, 500, 0, 0}, 16, 20, k24Strip},
                    ColourRow{"K64_1x1_far_corner", 613, 1, {3228, 4540, 100, 100}, 16, 937, k64Full},
                    ColourRow{"K64_1x1_origin_8bit", 613, 1, {0, 0, 64, 48}, 8, 937, k64Full},
                    ColourRow{"K64_2x2", 613, 2, {0, 0, 1664, 2320}, 16, 469, k64Sum2},
                    ColourRow{"K64_4x4", 613, 4, {0, 0, 832, 1160}, 16, 59, k64Sum4},
                    ColourRow{"K64_strip", 613, 0, {0, 30, 0, 0}, 16, 2, k64Strip}),
    [](const testing::TestParamInfo<ColourRow>& i) { return std::string(i.param.name); });

class ColourStrips : public OldCcdFixture {};

// A bin mode after the focus strip, or after a region of another bin mode,
// reads that mode's whole frame: the block and the conversion agree.
TEST_F(ColourStrips, BinModeAfterTheStripOrAnotherRegion) {
    ASSERT_NO_FATAL_FAILURE(openModel(613));
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 600), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, 3328u);
    EXPECT_EQ(p.height, 4640u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, k64Full));

    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 200, 64, 48), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    device->log().clear();
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, 3328u);
    EXPECT_EQ(p.height, 4640u);
    EXPECT_EQ(dataPackets(), 937u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, k64Full));
}

// A region after the interlaced camera's strip, with no bin change between,
// reads the strip's 2x2 row over the whole sensor again: both skips 0, so
// the region's lines come from the sensor's top.
TEST_F(ColourStrips, RegionAfterTheStripReadsTheWholeSensor) {
    ASSERT_NO_FATAL_FAILURE(openModel(891));
    ASSERT_EQ(SetZORVEXFocusSetting(h, 0, 300), 0u);
    EXPECT_EQ(camera->block().skipTop, 500);
    EXPECT_EQ(camera->block().skipBottom, 315);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 40, 64, 32), 0u);
    device->log().clear();
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(std::vector<uint32_t>({b.hbin, b.vbin, b.lineSize, b.verticalSize, b.skipTop, b.skipBottom, b.skipPixels}),
              std::vector<uint32_t>({2, 2, 1664, 1015, 0, 0, 1120}));
    EXPECT_EQ(dataPackets(), 127u);
    EXPECT_EQ(p.width, 64u);
    EXPECT_EQ(p.height, 32u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return k15l2(100 + c, 40 + r); }));
}

// The strips' skips around line k y, clamped at both edges, and the bins
// the strip is read with.
TEST_F(ColourStrips, SkipsClampedAtTheEdges) {
    struct Row {
        uint32_t type, y;
        uint16_t top, bottom;
        uint8_t hbin, vbin;
    };
    const Row rows[] = {
        {891, 20, 0, 915, 2, 2},   {891, 430, 815, 0, 2, 2}, {891, 200, 300, 515, 2, 2}, {891, 425, 750, 65, 2, 2},
        {893, 500, 450, 491, 1, 99}, {893, 10, 0, 941, 1, 99}, {893, 842, 941, 0, 1, 99}, {613, 49, 0, 1120, 1, 99},
        {613, 1021, 1120, 0, 1, 99}, {613, 600, 550, 570, 1, 99},
    };
    uint32_t type = 0;
    for (const Row& r : rows) {
        if (r.type != type) {
            if (h != nullptr) {
                ASSERT_EQ(CloseZORVEX(h), 0u);
                h = nullptr;
                ASSERT_EQ(ReleaseZORVEXResource(), 0u);
                sim::SimBus::instance().unplugAll();
            }
            ASSERT_NO_FATAL_FAILURE(openModel(r.type));
            type = r.type;
        }
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, r.y), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(b.skipTop, r.top) << r.type << " y " << r.y;
        EXPECT_EQ(b.skipBottom, r.bottom) << r.type << " y " << r.y;
        EXPECT_EQ(b.hbin, r.hbin);
        EXPECT_EQ(b.vbin, r.vbin);
        EXPECT_EQ(b.frameModeFlag, 0);
    }
}

}  // namespace

namespace {

using namespace oldccdtest;

class ReadoutFlags : public OldCcdFixture {};

// While the interlaced camera's frame is read, the cooler calls touch no
// pipe: they answer what they hold (a manual drive is refused), and the
// regulation's cadence does not advance. A drive equal to the one the last
// regulation step sent (here the full drive) is refused as unchanged.
TEST_F(ReadoutFlags, CoolerStaysOffThePipesDuringAReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openModel(891));
    ASSERT_EQ(ControlZORVEXTemp(h, -30), 0u);  // far below: the step drives full
    ASSERT_EQ(commands().size(), 1u);
    const uint8_t sent = commands().back()[1];
    EXPECT_EQ(sent, 255);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_COOLPWMSET, sent), 0u);
    EXPECT_EQ(commands().size(), 1u);

    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 32, 32), 0u);
    camera->holdFrames(true);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    ASSERT_TRUE(test::waitFor([] { return record().qcam->isreadingout.load() == 1; }, test::CAMERA_PATIENCE_MS));
    device->log().clear();
    const double temperature = GetZORVEXParam(h, CONTROL_COOLTEMP);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ControlZORVEXTemp(h, 15), 0u);
    EXPECT_NE(SetZORVEXParam(h, CONTROL_COOLPWMSET, 77), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLTEMP), temperature);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(statusReads(), 0u);
    camera->holdFrames(false);
    ASSERT_TRUE(readEnds(test::CAMERA_PATIENCE_MS));
    EXPECT_EQ(readResult, 0u);
    EXPECT_EQ(record().qcam->isreadingout.load(), 0);
    // The cadence goes on where it stood: the next call reads the temperature.
    device->log().clear();
    ASSERT_EQ(ControlZORVEXTemp(h, 15), 0u);
    EXPECT_EQ(statusReads(), 1u);
}

}  // namespace

// The plain models end to end: each bin row's frame arrives as the counted
// packets the block announces, the leading samples are dropped, the samples
// swapped, the 4x4 column pairs averaged, and the region (inside the
// effective area where the model honours ignoreoverscan) cut pixel by pixel.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

struct FrameRow {
    const char* name;
    uint32_t type;
    uint32_t bin;
    uint32_t bits;
    Region region;  // {0, 0, 0, 0}: the whole converted frame
    bool ignoreOverscan;
    bool shifted;  // the region moves into the effective area
    uint32_t packets;
};

void PrintTo(const FrameRow& r, std::ostream* os) { *os << r.name; }

class PlainFrames : public OldCcdFixture, public testing::WithParamInterface<FrameRow> {};

TEST_P(PlainFrames, ConvertedAndCut) {
    const FrameRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openModel(row.type));
    if (row.ignoreOverscan) {
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1), 0u);
    }
    ASSERT_EQ(SetZORVEXBitsMode(h, row.bits), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
    Region r = row.region;
    if (r.xsize == 0) {
        uint32_t w = 0, hh = 0, bpp = 0;
        double cw = 0, ch = 0, pw = 0, ph = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hh, &pw, &ph, &bpp), 0u);
        r = {0, 0, w / row.bin, hh / row.bin};
    }
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    uint32_t ex = 0, ey = 0, ew = 0, eh = 0;
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &ex, &ey, &ew, &eh), 0u);
    const uint32_t x0 = r.x + (row.shifted ? ex : 0), y0 = r.y + (row.shifted ? ey : 0);

    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(p.width, r.xsize);
    EXPECT_EQ(p.height, r.ysize);
    EXPECT_EQ(p.bpp, row.bits);

    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(b.hbin, row.bin == 4 ? 2 : row.bin);
    EXPECT_EQ(b.vbin, row.bin);
    EXPECT_EQ(camera->blocksReceived(), 3u);  // the older firmware takes the block three times
    // Every packet the host read was a whole one, and the pad is less than one.
    const std::vector<sim::LogEntry> reads = moved();
    ASSERT_FALSE(reads.empty());
    const uint32_t packet = reads.front().bytes;
    uint64_t total = 0;
    uint32_t packets = 0;
    for (const sim::LogEntry& e : reads) {
        if (e.endpoint != STATUS_PIPE) {
            EXPECT_EQ(e.bytes, packet);
            total += e.bytes;
            ++packets;
        }
    }
    EXPECT_EQ(packets, row.packets);
    EXPECT_EQ(total, camera->frameBytes());
    EXPECT_LT(b.pad, packet);
    EXPECT_EQ(GetZORVEXReadingProgress(h), 100.0);

    const bool pairs = row.bin == 4;
    const uint32_t camx = pairs ? b.lineSize / 2 : b.lineSize;
    const uint64_t skip = b.skipPixels;
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) -> uint16_t {
        const uint64_t i = uint64_t(y0 + rr) * camx + x0 + c;
        if (!pairs) return f(skip + i);
        return static_cast<uint16_t>((uint32_t(f(skip + 2 * i)) + f(skip + 2 * i + 1)) / 2);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlainFrames,
    testing::Values(FrameRow{"K12_1x1_whole", 895, 1, 16, {0, 0, 0, 0}, false, false, 2},
                    FrameRow{"K12_2x2_region_8bit", 895, 2, 8, {1000, 700, 24, 50}, false, false, 2},
                    FrameRow{"K12_4x4", 895, 4, 16, {3, 5, 509, 370}, false, false, 2},
                    FrameRow{"K12_ignores_overscan_flag", 895, 1, 16, {0, 0, 64, 32}, true, false, 2},
                    FrameRow{"K21_1x1_inside_effective", 896, 1, 16, {0, 0, 100, 100}, true, true, 1},
                    FrameRow{"K21_4x4_8bit", 896, 4, 8, {700, 500, 68, 60}, false, false, 1},
                    FrameRow{"K55_1x1_whole", 897, 1, 16, {0, 0, 0, 0}, false, false, 273},
                    FrameRow{"K55_2x2_inside_effective", 897, 2, 16, {1600, 1300, 96, 50}, true, true, 137},
                    FrameRow{"K55_4x4_far_corner", 897, 4, 16, {880, 670, 16, 12}, false, false, 69}),
    [](const testing::TestParamInfo<FrameRow>& i) { return std::string(i.param.name); });

}  // namespace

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
    Region region;
    bool ignoreOverscan;
    uint32_t shiftX, shiftY;  // where the region moves: the effective area's origin
    uint32_t packets;
    uint32_t skip;  // samples ahead of the image
    uint32_t camx;  // width of the converted frame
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
    const Region& r = row.region;
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    const uint32_t x0 = r.x + row.shiftX, y0 = r.y + row.shiftY;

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
    const uint32_t camx = row.camx;
    const uint64_t skip = row.skip;
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) -> uint16_t {
        const uint64_t i = uint64_t(y0 + rr) * camx + x0 + c;
        if (!pairs) return f(skip + i);
        return static_cast<uint16_t>((uint32_t(f(skip + 2 * i)) + f(skip + 2 * i + 1)) / 2);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlainFrames,
    testing::Values(FrameRow{"K12_1x1_whole", 895, 1, 16, {0, 0, 2048, 1500}, false, 0, 0, 2, 0, 2048},
                    FrameRow{"K12_2x2_region_8bit", 895, 2, 8, {1000, 700, 24, 50}, false, 0, 0, 2, 0, 1024},
                    FrameRow{"K12_4x4", 895, 4, 16, {3, 5, 509, 370}, false, 0, 0, 2, 0, 512},
                    FrameRow{"K12_ignores_overscan_flag", 895, 1, 16, {0, 0, 64, 32}, true, 0, 0, 2, 0, 2048},
                    FrameRow{"K21_1x1_inside_effective", 896, 1, 16, {0, 0, 100, 100}, true, 50, 19, 1, 0, 2856},
                    FrameRow{"K21_4x4_8bit", 896, 4, 8, {700, 500, 68, 60}, false, 0, 0, 1, 0, 768},
                    FrameRow{"K55_1x1_whole", 897, 1, 16, {0, 0, 3584, 2728}, false, 0, 0, 273, 1045, 3584},
                    FrameRow{"K55_2x2_inside_effective", 897, 2, 16, {1600, 1300, 96, 50}, true, 29, 13, 137, 1040,
                             1792},
                    FrameRow{"K55_4x4_far_corner", 897, 4, 16, {880, 670, 16, 12}, false, 0, 0, 69, 1043, 896}),
    [](const testing::TestParamInfo<FrameRow>& i) { return std::string(i.param.name); });

}  // namespace

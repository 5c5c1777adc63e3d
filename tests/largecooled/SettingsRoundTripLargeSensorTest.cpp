// Settings a capture program reads and writes on the large cooled cameras:
// the DDR control written back as read, regions off the binned image, and
// the chip size GetZORVEXChipInfo reports.
#include "LargeCooledFixture.h"

namespace largecooled {
namespace {

// A 16 x 16 single frame at bin 1 (20 ms) is delivered at its size.
class RoundTripLargeSensor : public LargeCooled {
protected:
    void expectSmallSingleFrame() {
        ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 16, 16}));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, 16u);
        EXPECT_EQ(p.height, 16u);
    }
};

struct DDRRow {
    uint32_t type;
    bool offered;  // CONTROL_DDR available
};
void PrintTo(const DDRRow& r, std::ostream* os) { *os << r.type; }

class DDRWriteBackLargeSensor : public RoundTripLargeSensor, public testing::WithParamInterface<DDRRow> {};

// CONTROL_DDR written back as read (0 for single frames, the DDR's fill
// level): the single frames go on; a camera that does not offer the control
// refuses it.
TEST_P(DDRWriteBackLargeSensor, SingleFramesGoOn) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type, "0123"));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_DDR) == 0, GetParam().offered);
    const uint32_t answer = SetZORVEXParam(h, CONTROL_DDR, GetZORVEXParam(h, CONTROL_DDR));
    if (GetParam().offered) {
        EXPECT_EQ(answer, 0u);
    } else {
        EXPECT_EQ(answer, ZORVEX_ERROR);
    }
    expectSmallSingleFrame();
    expectSmallSingleFrame();
}

const DDRRow DDR_ROWS[] = {{4062, false}, {4063, true}, {4069, true}, {4071, true}, {4079, true}, {4058, true}};
INSTANTIATE_TEST_SUITE_P(Types, DDRWriteBackLargeSensor, ::testing::ValuesIn(DDR_ROWS));

// A region at a bin: refused (and the region before it stays), or taken
// and read at the size the camera's rule gives.
struct BinnedRegionRow {
    uint32_t type;
    uint32_t bin;
    Region region;
    bool taken;
    uint32_t width, height;  // of the picture when taken
};
void PrintTo(const BinnedRegionRow& r, std::ostream* os) {
    *os << r.type << " bin " << r.bin << " (" << r.region.x << ", " << r.region.y << ", " << r.region.xsize << " x "
        << r.region.ysize << ")";
}

class BinnedRegionLargeSensor : public RoundTripLargeSensor, public testing::WithParamInterface<BinnedRegionRow> {};

TEST_P(BinnedRegionLargeSensor, OnTheBinnedImageOrRefused) {
    const BinnedRegionRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.type, "0123"));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    const Region before{0, 0, 8, 4};
    ASSERT_NO_FATAL_FAILURE(setUp(16, row.bin, before));
    const Region& r = row.region;
    const uint32_t answer = SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize);
    ASSERT_EQ(answer == 0, row.taken) << answer;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.width, row.taken ? row.width : before.xsize);
    EXPECT_EQ(p.height, row.taken ? row.height : before.ysize);
}

// K48: 812 x 568 at bin 2; K99M: 1504 x 1514; K36: 1056 x 1024, a region
// that runs past it taking its whole output in that direction.
const BinnedRegionRow REGION_ROWS[] = {
    {4071, 2, {1000, 1000, 8, 8}, false, 0, 0}, {4071, 2, {0, 568, 1, 1}, false, 0, 0},
    {4071, 2, {804, 560, 8, 8}, true, 8, 8},    {4079, 2, {1504, 0, 8, 8}, false, 0, 0},
    {4079, 2, {0, 1514, 8, 8}, false, 0, 0},    {4064, 2, {1056, 0, 8, 8}, false, 0, 0},
    {4064, 2, {0, 1024, 8, 8}, false, 0, 0},    {4064, 2, {1000, 0, 100, 8}, true, 1056, 8},
};
INSTANTIATE_TEST_SUITE_P(Types, BinnedRegionLargeSensor, ::testing::ValuesIn(REGION_ROWS));

// The chip size is the image's pixels times the pixel size.
TEST_F(RoundTripLargeSensor, ChipSizeIsPixelsTimesPixelSize) {
    const struct {
        uint32_t type;
        double chipw, chiph;
    } rows[] = {{4055, 4096 * 6.5e-3, 2048 * 6.5e-3}, {4059, 7936 * 10e-3, 6134 * 10e-3},
                {4064, 2112 * 14.01e-3, 2048 * 14.01e-3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.type, "0123"));
        for (const uint32_t mode : {ZORVEX_STREAM_LIVE, ZORVEX_STREAM_SINGLE}) {
            ASSERT_NO_FATAL_FAILURE(initIn(mode));
            double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
            uint32_t imagew = 0, imageh = 0, bpp = 0;
            ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &imagew, &imageh, &pixelw, &pixelh, &bpp), 0u);
            EXPECT_NEAR(chipw, row.chipw, 1e-6);
            EXPECT_NEAR(chiph, row.chiph, 1e-6);
            EXPECT_NEAR(chipw, imagew * pixelw / 1000, 1e-6);
        }
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        sim::SimBus::instance().unplugAll();
    }
}

}  // namespace
}  // namespace largecooled

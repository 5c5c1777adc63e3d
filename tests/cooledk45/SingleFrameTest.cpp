// Single frames of the cooled full-frame cameras: the whole readout comes
// out of the camera's DDR memory and the region is cut on the host, with or
// without the overscan margins.
#include "FullFrameFixture.h"

namespace {

using namespace fullframe;

struct SingleRow {
    const char* name;
    Model model;
    uint32_t bits, bin;
    bool ignoreOverscan;
    Region region;  // binned
};

void PrintTo(const SingleRow& r, std::ostream* os) { *os << r.name; }

const SingleRow SINGLE_ROWS[] = {
    {"K45_16bit_FarCorner", K45, 16, 1, true, {7380 - 37, 4908 - 23, 37, 23}},
    {"K45_8bit_Bin2_WithOverscan", K45, 8, 2, false, {3, 25, 33, 21}},
    {"K76_16bit_WithOverscan", K76, 16, 1, false, {6056 - 40, 4084 - 30, 40, 30}},
    {"K76_8bit_Bin2_FarCorner", K76PRO, 8, 2, true, {3018 - 17, 2018 - 11, 17, 11}},
};

class FullFrameSingleLargeSensor : public FullFrame, public ::testing::WithParamInterface<SingleRow> {};

TEST_P(FullFrameSingleLargeSensor, RegionOfTheWholeReadout) {
    const SingleRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(row.model, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, row.ignoreOverscan ? 1 : 0), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, row.bits), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
    const Region& r = row.region;
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000);
    platform::clock::setScale(20);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readFrame(Path::Single, &p), 0u);
    ASSERT_EQ(p.width, r.xsize);
    ASSERT_EQ(p.height, r.ysize);
    // Without the margins ignored, the region is placed in the readout.
    const uint32_t x0 = r.x * row.bin - (row.ignoreOverscan ? 0 : LEFT);
    const uint32_t y0 = r.y * row.bin - (row.ignoreOverscan ? 0 : TOP);
    expectImage(p, Path::Single, row.bits, row.bin, x0, y0);
}

INSTANTIATE_TEST_SUITE_P(Models, FullFrameSingleLargeSensor, ::testing::ValuesIn(SINGLE_ROWS),
                         [](const ::testing::TestParamInfo<SingleRow>& info) { return std::string(info.param.name); });

}  // namespace

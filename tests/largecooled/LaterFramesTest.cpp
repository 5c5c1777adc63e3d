// Single and live frames of the six later large cooled models through the
// C API: 16-bit single frames out of the DDR at 1 x 1 and 2 x 2, with and
// without the overscan margin, and 8-bit live frames of a region, each
// checked sample by sample against the rows and columns the window sent.
#include "LaterFixture.h"

namespace {

using namespace largecooled;

struct LaterSingleRow {
    const char* name;
    LaterModelRow model;
    uint32_t bin;
    bool ignoreOverscan;
    Region region;  // binned
};

void PrintTo(const LaterSingleRow& r, std::ostream* os) { *os << r.name; }

const LaterSingleRow LATER_SINGLE_ROWS[] = {
    {"K23C_Bin1_Overscan", K23C, 1, false, {100, 10, 64, 48}},
    {"K23C_Bin2_Ignored_FarCorner", K23C, 2, true, {3128 - 20, 2105 - 12, 20, 12}},
    {"K48_Whole", K48, 1, false, {0, 0, 1624, 1136}},
    {"K88_Bin2", K88, 2, false, {3256 - 30, 11, 30, 20}},
    {"K82C_Bin1_Ignored", K82C, 1, true, {6104 - 40, 4120 - 16, 40, 16}},
    {"K82C_Bin2_Overscan", K82C, 2, false, {7, 5, 33, 21}},
    {"K99M_Bin1_Overscan", K99M, 1, false, {11, 3, 40, 20}},
    {"K54C_Bin2_Ignored", K54C, 2, true, {1504 - 16, 1514 - 8, 16, 8}},
};

class LaterSingleLargeSensor : public LaterCooled, public ::testing::WithParamInterface<LaterSingleRow> {};

TEST_P(LaterSingleLargeSensor, RegionOfTheDDRFrame) {
    const LaterSingleRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(row.model, ZORVEX_STREAM_SINGLE));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(singleRegion(row.bin, row.ignoreOverscan, row.region, &p));
    const Region& r = row.region;
    const uint32_t x0 = laterX(row.model, r.x * row.bin, false, row.ignoreOverscan);
    const uint32_t y0 = laterY(row.model, r.y * row.bin, false, row.ignoreOverscan);
    // The frame counter takes the first two samples of the raw frame.
    const bool atOrigin = x0 == 0 && y0 == 0;
    expectSensor(p, row.bin, x0, y0, [atOrigin](uint32_t i, uint32_t j) { return atOrigin && j == 0 && i < 2; });
}

INSTANTIATE_TEST_SUITE_P(Models, LaterSingleLargeSensor, ::testing::ValuesIn(LATER_SINGLE_ROWS),
                         [](const ::testing::TestParamInfo<LaterSingleRow>& info) {
                             return std::string(info.param.name);
                         });

struct LaterLiveRow {
    const char* name;
    LaterModelRow model;
    Region region;
};

void PrintTo(const LaterLiveRow& r, std::ostream* os) { *os << r.name; }

const LaterLiveRow LATER_LIVE_ROWS[] = {
    {"K23C", K23C, {64, 10, 96, 40}}, {"K48_FarCorner", K48, {1624 - 37, 1136 - 23, 37, 23}},
    // The corners of the images inside the margins an init in live mode leaves.
    {"K88", K88, {101, 3, 33, 21}},   {"K82C_FarCorner", K82C, {6072 - 37, 4040 - 23, 37, 23}},
    {"K99M", K99M, {0, 0, 64, 8}},    {"K54C_FarCorner", K54C, {3008 - 37, 3008 - 23, 37, 23}},
};

class LaterLiveLargeSensor : public LaterCooled, public ::testing::WithParamInterface<LaterLiveRow> {};

TEST_P(LaterLiveLargeSensor, EightBitRegion) {
    const LaterLiveRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLater(row.model, ZORVEX_STREAM_LIVE));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion(row.region, &p));
    const Region& r = row.region;
    expectSensor(p, 1, laterX(row.model, r.x, true, false), laterY(row.model, r.y, true, false),
                 test::leadingBytes(p, 0));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, LaterLiveLargeSensor, ::testing::ValuesIn(LATER_LIVE_ROWS),
                         [](const ::testing::TestParamInfo<LaterLiveRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

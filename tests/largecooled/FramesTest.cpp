// Single and live frames of the large cooled cameras over USB: 16-bit
// single frames out of the camera's DDR with region, binning and the
// overscan margins; 8-bit live frames with a region. (A colour 14304 x 10748
// camera's buffers take about 3 GiB, so it has one row only.)
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

struct SingleRow {
    const char* name;
    Model model;
    uint32_t bin;
    bool ignoreOverscan;
    Region region;  // binned
};

void PrintTo(const SingleRow& r, std::ostream* os) { *os << r.name; }

const SingleRow SINGLE_ROWS[] = {
    {"K42C_Bin1_Overscan", K42C, 1, false, {100, 40, 64, 48}},
    {"K42M_Bin2_Ignored", K42M, 2, true, {10, 20, 40, 30}},
    {"K42M_FarCorner_Ignored", K42M, 1, true, {9600 - 24 - 50, 6422 - 30, 50, 30}},
    {"TaloM_Bin1_Ignored", TALOM, 1, true, {14304 - 58 - 40, 200, 40, 24}},
    {"TaloC_Bin2_Overscan", TALOC, 2, false, {33, 17, 32, 20}},
};

class CooledSingleLargeSensor : public LargeCooled, public ::testing::WithParamInterface<SingleRow> {};

TEST_P(CooledSingleLargeSensor, RegionOfTheDDRFrame) {
    const SingleRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(row.model, ZORVEX_STREAM_SINGLE));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(singleRegion(row.bin, row.ignoreOverscan, row.region, &p));
    const Region& r = row.region;
    const uint32_t x0 = r.x * row.bin + (row.ignoreOverscan ? row.model.left : 0);
    const uint32_t y0 = firstRow(row.model, r.y * row.bin) + row.model.top;
    expectSensor(p, row.bin, x0, y0);
}

INSTANTIATE_TEST_SUITE_P(Models, CooledSingleLargeSensor, ::testing::ValuesIn(SINGLE_ROWS),
                         [](const ::testing::TestParamInfo<SingleRow>& info) { return std::string(info.param.name); });

struct LiveRow {
    const char* name;
    Model model;
    Region region;
};

void PrintTo(const LiveRow& r, std::ostream* os) { *os << r.name; }

const LiveRow LIVE_ROWS[] = {
    {"K42C", K42C, {64, 10, 96, 40}},
    {"K42M", K42M, {9600 - 80, 6422 - 16, 80, 16}},
    {"TaloM_FarCorner", TALOM, {14304 - 64, 10748 - 8, 64, 8}},
};

class CooledLiveLargeSensor : public LargeCooled, public ::testing::WithParamInterface<LiveRow> {};

TEST_P(CooledLiveLargeSensor, EightBitRegion) {
    const LiveRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(row.model, ZORVEX_STREAM_LIVE));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion(row.region, &p));
    const Region& r = row.region;
    // Live frames start at the window's first row, above the top margin.
    expectSensor(p, 1, r.x, firstRow(row.model, r.y) + row.model.top, test::leadingBytes(p, 0));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, CooledLiveLargeSensor, ::testing::ValuesIn(LIVE_ROWS),
                         [](const ::testing::TestParamInfo<LiveRow>& info) { return std::string(info.param.name); });

}  // namespace

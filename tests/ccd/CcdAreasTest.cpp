// The areas each streamed CCD model reports in each bin mode, from the bin
// change on and whatever region is then set: the effective area (the bin
// row's light-sensitive part, in pixels of the delivered image) and the
// overscan area. 3 x 3 reports the 2 x 2 row's effective area on its own
// image; one model's 3 x 3 request keeps an overscan area of its own.
#include "tests/ccd/CcdBinTable.h"
#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

class CcdAreas : public CcdFixture, public ::testing::WithParamInterface<CcdModelRow> {};

// Bin 4 first, so that each row is a change from another.
TEST_P(CcdAreas, EachBinModeReportsTheRowsAreas) {
    ASSERT_NO_FATAL_FAILURE(openCcd(GetParam().type));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    for (const CcdBinTableRow& row : CCD_BIN_TABLE) {
        if (row.type != GetParam().type) continue;
        SCOPED_TRACE(testing::Message() << "bin " << row.bin);
        ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
        ASSERT_NO_FATAL_FAILURE(expectAreas(row.effective, row.overscan));
        ASSERT_EQ(SetZORVEXResolution(h, 7, 5, 33, 21), 0u);
        ASSERT_NO_FATAL_FAILURE(expectAreas(row.effective, row.overscan));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CcdAreas, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<CcdModelRow>& info) { return std::string(info.param.name); });

// 3 x 3 delivers the 2 x 2 image at two thirds: its effective area is the
// part of that image that shows the 2 x 2 row's area, from the first pixel
// at or after its start to the last before its end. The change back to
// 2 x 2 reports the row's own areas again.
struct ThreeByThreeRow {
    const char* name;
    uint32_t type;
    Region effective, overscan;    // in 3 x 3
    Region effective2, overscan2;  // back in 2 x 2
};

void PrintTo(const ThreeByThreeRow& r, std::ostream* os) { *os << r.name; }

const ThreeByThreeRow THREE_BY_THREE_ROWS[] = {
    // (27, 10, 1528, 1528) at two thirds: columns 18..1035, rows 7..1024;
    // an overscan area of its own in 3 x 3.
    {"ZRVK38A", 930, {18, 7, 1018, 1018}, {11, 10, 5, 900}, {27, 10, 1528, 1528}, {16, 10, 6, 1400}},
    // (26, 20, 1668, 1248): columns 18..1128, rows 14..844.
    {"DXK40", 890, {18, 14, 1111, 831}, {1750, 15, 20, 1200}, {26, 20, 1668, 1248}, {1750, 15, 20, 1200}},
};

class ThreeByThreeAreas : public CcdFixture, public ::testing::WithParamInterface<ThreeByThreeRow> {};

TEST_P(ThreeByThreeAreas, AreasOnTheResizedImage) {
    const ThreeByThreeRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openCcd(row.type));
    ASSERT_EQ(SetZORVEXBinMode(h, 3, 3), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreas(row.effective, row.overscan));
    ASSERT_EQ(SetZORVEXResolution(h, 7, 5, 33, 21), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreas(row.effective, row.overscan));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreas(row.effective2, row.overscan2));
}

INSTANTIATE_TEST_SUITE_P(Models, ThreeByThreeAreas, ::testing::ValuesIn(THREE_BY_THREE_ROWS),
                         [](const ::testing::TestParamInfo<ThreeByThreeRow>& info) { return std::string(info.param.name); });

}  // namespace

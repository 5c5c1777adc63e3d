// The areas each streamed CCD model reports in each bin mode: the effective
// area is the region the next frame delivers (the bin mode's whole frame,
// then the region set), the overscan area the bin row's own; one model's
// 3 x 3 request keeps an overscan area of its own.
#include <algorithm>

#include "tests/ccd/CcdBinTable.h"
#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

class CcdAreas : public CcdFixture, public ::testing::WithParamInterface<CcdModelRow> {};

std::vector<uint32_t> values(const Region& a) { return {a.x, a.y, a.xsize, a.ysize}; }

TEST_P(CcdAreas, EffectiveAreaIsTheRegionDeliveredInEachBinMode) {
    ASSERT_NO_FATAL_FAILURE(openCcd(GetParam().type));
    for (const CcdBinTableRow& row : CCD_BIN_TABLE) {
        if (row.type != GetParam().type) continue;
        SCOPED_TRACE(testing::Message() << "bin " << row.bin);
        ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
        Region e{}, o{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
        // Lines a mode reads past the binned image are not delivered.
        EXPECT_EQ(values(e), values({0, 0, row.width, std::min(row.lines, GetParam().height / row.bin)}));
        EXPECT_EQ(values(o), values(row.overscan));
        ASSERT_EQ(SetZORVEXResolution(h, 7, 5, 33, 21), 0u);
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(values(e), values({7, 5, 33, 21}));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CcdAreas, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<CcdModelRow>& info) { return std::string(info.param.name); });

// ZRVK38A's 2 x 2 row reports another overscan area when applied for 3 x 3.
class K38AAreas : public CcdFixture {};

TEST_F(K38AAreas, ThreeByThreeHasAnOverscanOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(openCcd(930));
    ASSERT_EQ(SetZORVEXBinMode(h, 3, 3), 0u);
    Region o{};
    ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
    EXPECT_EQ(values(o), std::vector<uint32_t>({11, 10, 5, 900}));
}

}  // namespace

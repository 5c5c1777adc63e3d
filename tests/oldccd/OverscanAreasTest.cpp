// The areas of the older CCD models in each bin row, once the bin mode and
// a region are set (the rows that set the areas run with the region): the
// effective area is the region the next frame delivers, the overscan area
// the row's own.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

struct OverscanRow {
    uint32_t type, bin;
    Region overscan;
};

const OverscanRow OVERSCAN_ROWS[] = {
    {895, 1, {2000, 30, 20, 1400}},  {895, 2, {1010, 15, 10, 700}},   {895, 4, {500, 7, 8, 350}},
    {896, 1, {17, 19, 20, 2208}},    {896, 2, {10, 10, 10, 1104}},    {896, 4, {1, 5, 10, 552}},
    {897, 1, {17, 25, 20, 2677}},    {897, 2, {10, 20, 10, 1300}},    {897, 4, {4, 22, 8, 650}},
    {891, 1, {3160, 30, 100, 1950}}, {891, 2, {1590, 15, 50, 925}},   {891, 4, {790, 7, 25, 480}},
    {893, 1, {2700, 100, 30, 3800}}, {893, 2, {1350, 50, 15, 1880}},  {893, 4, {670, 25, 7, 960}},
    {613, 1, {3220, 30, 100, 4560}}, {613, 2, {1610, 15, 50, 2250}},  {613, 4, {804, 7, 20, 1120}},
    {892, 1, {3486, 30, 30, 2450}},  {892, 2, {1750, 15, 20, 1200}},  {892, 3, {1170, 15, 10, 800}},
    {892, 4, {876, 7, 5, 600}},      {453, 1, {3160, 30, 100, 1950}}, {453, 2, {1590, 15, 50, 925}},
    {453, 4, {790, 7, 25, 480}},     {400, 1, {3160, 30, 100, 1950}}, {400, 2, {1590, 15, 50, 925}},
    {400, 4, {790, 7, 25, 480}},     {894, 1, {4072, 17, 14, 2688}},  {894, 2, {2041, 5, 15, 1340}},
    {894, 3, {1364, 2, 15, 850}},    {894, 4, {2, 3, 7, 650}},        {220, 2, {10, 19, 10, 440}},
    {220, 4, {10, 19, 10, 200}},     {70, 1, {8, 30, 20, 1950}},      {70, 2, {8, 15, 10, 925}},
    {70, 4, {4, 8, 8, 480}},         {221, 1, {1424, 30, 10, 1000}},  {221, 2, {716, 15, 2, 500}},
    {221, 4, {0, 7, 8, 240}},        {898, 1, {14, 30, 5, 3050}},     {898, 2, {5, 15, 2, 1500}},
    {898, 3, {15, 7, 3, 950}},       {898, 4, {13, 5, 2, 750}},       {16, 1, {26, 30, 10, 4000}},
    {16, 2, {16, 15, 7, 2000}},      {16, 3, {15, 15, 2, 1300}},      {16, 4, {13, 7, 2, 1000}},
    {905, 1, {3486, 30, 30, 2450}},  {905, 2, {1750, 15, 20, 1200}},  {905, 3, {1170, 15, 10, 800}},
    {905, 4, {876, 7, 5, 600}},
};

class OverscanAreas : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

TEST_P(OverscanAreas, EachBinRowReportsItsOwnAndTheRegionDelivered) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    for (const OverscanRow& r : OVERSCAN_ROWS) {
        if (r.type != GetParam()) continue;
        SCOPED_TRACE(testing::Message() << "bin " << r.bin);
        ASSERT_EQ(SetZORVEXBinMode(h, r.bin, r.bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 3, 5, 8, 8), 0u);
        Region e{};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &e.x, &e.y, &e.xsize, &e.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({e.x, e.y, e.xsize, e.ysize}), std::vector<uint32_t>({3, 5, 8, 8}));
        Region o{};
        ASSERT_EQ(GetZORVEXOverScanArea(h, &o.x, &o.y, &o.xsize, &o.ysize), 0u);
        EXPECT_EQ(std::vector<uint32_t>({o.x, o.y, o.xsize, o.ysize}),
                  std::vector<uint32_t>({r.overscan.x, r.overscan.y, r.overscan.xsize, r.overscan.ysize}));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OverscanAreas,
                         testing::Values(895u, 896u, 897u, 891u, 893u, 613u, 892u, 453u, 400u, 894u, 220u, 70u,
                                         221u, 898u, 16u, 905u));

}  // namespace

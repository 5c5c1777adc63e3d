// The areas of the older CCD models in each bin row, in pixels of the binned
// image: the effective area (the light-sensitive part, without the overscan)
// and the overscan area are the row's from the bin change on, whatever
// region is then set in it. Where a model's rows give no light-sensitive
// area (the small interlaced camera, ZRVK73PRO) it is the row's whole image;
// a plain init reports the 1 x 1 row's. ZRVK16S's 2 x 2 area reaches a line
// past its 1287-line image: the part on the image is reported.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

struct AreaRow {
    uint32_t type, bin;
    Region effective, overscan;
};

const AreaRow AREA_ROWS[] = {
    {895, 1, {50, 18, 1940, 1460}, {2000, 30, 20, 1400}}, {895, 2, {30, 10, 970, 730}, {1010, 15, 10, 700}},
    {895, 4, {14, 6, 480, 360}, {500, 7, 8, 350}}, {896, 1, {50, 19, 2758, 2208}, {17, 19, 20, 2208}},
    {896, 2, {28, 10, 1380, 1104}, {10, 10, 10, 1104}}, {896, 4, {14, 5, 690, 552}, {1, 5, 10, 552}},
    {897, 1, {50, 25, 3388, 2702}, {17, 25, 20, 2677}}, {897, 2, {29, 13, 1696, 1350}, {10, 20, 10, 1300}},
    {897, 4, {14, 7, 848, 675}, {4, 22, 8, 650}}, {891, 1, {60, 4, 3040, 2024}, {3160, 30, 100, 1950}},
    {891, 2, {34, 2, 1520, 1012}, {1590, 15, 50, 925}}, {891, 4, {17, 1, 760, 506}, {790, 7, 25, 480}},
    {893, 1, {36, 28, 2616, 3900}, {2700, 100, 30, 3800}}, {893, 2, {18, 7, 1308, 1950}, {1350, 50, 15, 1880}},
    {893, 4, {9, 4, 654, 975}, {670, 25, 7, 960}}, {613, 1, {54, 8, 3072, 4608}, {3220, 30, 100, 4560}},
    {613, 2, {27, 10, 1536, 2304}, {1610, 15, 50, 2250}}, {613, 4, {13, 6, 768, 1152}, {804, 7, 20, 1120}},
    {892, 1, {34, 28, 3364, 2542}, {3486, 30, 30, 2450}}, {892, 2, {22, 14, 1682, 1273}, {1750, 15, 20, 1200}},
    {892, 3, {18, 10, 1120, 846}, {1170, 15, 10, 800}}, {892, 4, {16, 7, 842, 636}, {876, 7, 5, 600}},
    {453, 1, {28, 12, 3040, 2016}, {3160, 30, 100, 1950}}, {453, 2, {17, 6, 1520, 1008}, {1590, 15, 50, 925}},
    {453, 4, {17, 2, 760, 504}, {790, 7, 25, 480}}, {400, 1, {28, 12, 3040, 2016}, {3160, 30, 100, 1950}},
    {400, 2, {17, 6, 1520, 1008}, {1590, 15, 50, 925}}, {400, 4, {17, 2, 760, 504}, {790, 7, 25, 480}},
    {894, 1, {34, 17, 4032, 2688}, {4072, 17, 14, 2688}}, {894, 2, {22, 9, 2016, 1344}, {2041, 5, 15, 1340}},
    {894, 3, {18, 6, 1344, 896}, {1364, 2, 15, 850}}, {894, 4, {15, 5, 1008, 672}, {2, 3, 7, 650}},
    {220, 2, {10, 10, 640, 480}, {10, 19, 10, 440}}, {220, 4, {10, 10, 320, 240}, {10, 19, 10, 200}},
    {70, 1, {50, 12, 2048, 2048}, {8, 30, 20, 1950}}, {70, 2, {30, 6, 1024, 1024}, {8, 15, 10, 925}},
    {70, 4, {15, 4, 512, 512}, {4, 8, 8, 480}}, {221, 1, {0, 0, 1440, 1050}, {1424, 30, 10, 1000}},
    {221, 2, {0, 0, 720, 525}, {716, 15, 2, 500}}, {221, 4, {0, 0, 360, 263}, {0, 7, 8, 240}},
    {60, 1, {0, 0, 800, 596}, {0, 0, 0, 0}}, {60, 2, {0, 0, 400, 298}, {0, 0, 0, 0}},
    {898, 1, {44, 22, 3056, 3056}, {14, 30, 5, 3050}}, {898, 2, {27, 11, 1528, 1528}, {5, 15, 2, 1500}},
    {898, 3, {20, 3, 1018, 1018}, {15, 7, 3, 950}}, {898, 4, {19, 4, 764, 764}, {13, 5, 2, 750}},
    {16, 1, {44, 8, 4100, 4120}, {26, 30, 10, 4000}}, {16, 2, {28, 4, 2044, 2060}, {16, 15, 7, 2000}},
    {16, 3, {20, 3, 1018, 1018}, {15, 15, 2, 1300}}, {16, 4, {20, 8, 1016, 1024}, {13, 7, 2, 1000}},
    {905, 1, {40, 40, 3336, 2496}, {3486, 30, 30, 2450}}, {905, 2, {24, 17, 1668, 1248}, {1750, 15, 20, 1200}},
    {905, 3, {20, 9, 1112, 832}, {1170, 15, 10, 800}}, {905, 4, {16, 11, 832, 624}, {876, 7, 5, 600}},
};

class BinRowAreas : public OldCcdFixture, public testing::WithParamInterface<uint32_t> {};

// Each row right after a change from another (the first after the last),
// and again after a region in it.
TEST_P(BinRowAreas, EachBinRowReportsItsOwnFromTheBinChangeOn) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    const AreaRow* last = nullptr;
    for (const AreaRow& r : AREA_ROWS) {
        if (r.type == GetParam()) last = &r;
    }
    ASSERT_NE(last, nullptr);
    for (const AreaRow& r : AREA_ROWS) {
        if (r.type == GetParam() && r.bin == 1) {
            SCOPED_TRACE("a plain init");
            ASSERT_NO_FATAL_FAILURE(expectAreas(r.effective, r.overscan));
        }
    }
    ASSERT_EQ(SetZORVEXBinMode(h, last->bin, last->bin), 0u);
    for (const AreaRow& r : AREA_ROWS) {
        if (r.type != GetParam()) continue;
        SCOPED_TRACE(testing::Message() << "bin " << r.bin);
        ASSERT_EQ(SetZORVEXBinMode(h, r.bin, r.bin), 0u);
        ASSERT_NO_FATAL_FAILURE(expectAreas(r.effective, r.overscan));
        ASSERT_EQ(SetZORVEXResolution(h, 3, 5, 8, 8), 0u);
        ASSERT_NO_FATAL_FAILURE(expectAreas(r.effective, r.overscan));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, BinRowAreas,
                         testing::Values(895u, 896u, 897u, 891u, 893u, 613u, 892u, 453u, 400u, 894u, 220u, 70u,
                                         221u, 898u, 16u, 905u, 60u));

// ZRVK77 bins other pairs on the sensor with a generic row: its
// light-sensitive area of 2650 lines from (15, 12), 20 columns wide, as far
// as it lies on the binned image, and an overscan as high as that image.
class GenericRowAreas : public OldCcdFixture {};

TEST_F(GenericRowAreas, LieOnTheBinnedImage) {
    ASSERT_NO_FATAL_FAILURE(open(894));
    struct Pair {
        uint32_t xbin, ybin;
        Region effective, overscan;
    };
    for (const Pair& r : {Pair{2, 1, {15, 12, 20, 2650}, {2, 3, 7, 2720}}, Pair{1, 2, {15, 12, 20, 1348}, {2, 3, 7, 1360}},
                          Pair{255, 3, {15, 12, 1, 894}, {2, 3, 7, 906}}}) {
        SCOPED_TRACE(testing::Message() << r.xbin << " x " << r.ybin);
        ASSERT_EQ(SetZORVEXBinMode(h, r.xbin, r.ybin), 0u);
        ASSERT_NO_FATAL_FAILURE(expectAreas(r.effective, r.overscan));
    }
}

}  // namespace

// Each model's identity, chip, wheel and bin rows: HBIN/VBIN, line length,
// lines, delivered width, effective area, overscan area. Every 4 x 4 row is
// read as 2 x 4 and halved on the host.
#include "cameras/ccd/ZRVABASEModels.h"

namespace ccd {
namespace {

CcdModel make(const char* name, uint32_t w, uint32_t h, double pixel, double chipw, double chiph, uint32_t speed,
              uint32_t slots, bool numeric, CcdBinRow b11, CcdBinRow b22, CcdBinRow b44) {
    CcdModel m{name, w, h, pixel, chipw, chiph, speed, slots, numeric, b11, b22, b44};
    return m;
}

}  // namespace

const CcdModel DXK40_MODEL = make("DXK40", 3584, 2576, 5.4, 17.96, 13.52, 0, 9, true,
                                  {1, 1, 3584, 2576, 3584, {52, 40, 3336, 2496}, {3486, 30, 30, 2450}},
                                  {2, 2, 1792, 1288, 1792, {26, 20, 1668, 1248}, {1750, 15, 20, 1200}},
                                  {2, 4, 1792, 644, 896, {13, 10, 834, 624}, {876, 7, 5, 600}});

const CcdModel ZRVK59_MODEL = make("ZRVK59", 5120, 3332, 5.5, 28.16, 18.326, 1, 9, true,
                                   {1, 1, 5120, 3332, 5120, {53, 35, 4896, 3264}, {5020, 25, 60, 3200}},
                                   {2, 2, 2560, 1666, 2560, {31, 18, 2448, 1632}, {2500, 25, 20, 1600}},
                                   {2, 4, 2560, 833, 1280, {15, 9, 1224, 816}, {1250, 22, 20, 780}});

const CcdModel ZRVK71A_MODEL = make("ZRVK71A", 3584, 2576, 5.4, 19.3536, 13.9104, 1, 7, false,
                                    {1, 1, 3584, 2576, 3584, {40, 2, 3352, 2528}, {3486, 32, 40, 2528}},
                                    {2, 2, 1792, 1288, 1792, {24, 0, 1676, 1264}, {1750, 16, 20, 1264}},
                                    {2, 4, 1792, 644, 896, {10, 0, 838, 632}, {876, 8, 10, 632}});

const CcdModel ZRVK38A_MODEL = [] {
    CcdModel m = make("ZRVK38A", 3140, 3096, 12.0, 37.68, 37.152, 1, 7, false,
                      {1, 1, 3140, 3096, 3140, {48, 0, 3056, 3056}, {26, 100, 10, 2900}},
                      {2, 2, 1570, 1548, 1570, {27, 10, 1528, 1528}, {16, 10, 6, 1400}},
                      {2, 4, 1570, 774, 785, {14, 16, 764, 764}, {9, 20, 2, 740}});
    m.logOtherBin = true;
    m.has3x3Overscan = true;
    m.overscan3x3 = {11, 10, 5, 900};
    return m;
}();

const CcdModel ZRVK52A_MODEL = [] {
    CcdModel m = make("ZRVK52A", 5120, 3696, 6.0, 27.0, 21.6, 1, 7, false,
                      {1, 1, 5120, 3696, 5120, {72, 16, 4520, 3616}, {4656, 40, 30, 3616}},
                      {2, 2, 2560, 1848, 2560, {40, 8, 2260, 1808}, {2336, 20, 15, 1808}},
                      {2, 4, 2560, 924, 1280, {20, 4, 1130, 904}, {1166, 10, 8, 904}});
    m.quietUnchanged = true;
    return m;
}();

const CcdModel ZRVK31_MODEL = [] {
    CcdModel m = make("ZRVK31", 5120, 3332, 7.4, 37.888, 24.6568, 1, 9, true,
                      {1, 1, 5120, 3332, 5120, {53, 35, 4876, 3240}, {4931, 25, 20, 3000}},
                      {2, 2, 2560, 1666, 2560, {31, 18, 2438, 1624}, {2470, 20, 10, 1600}},
                      {2, 4, 2560, 833, 1280, {15, 10, 1219, 812}, {1235, 22, 5, 800}});
    m.no3x3 = true;
    m.region = CcdRegionRule::Strip;
    m.focusWindow = true;
    return m;
}();

const CcdModel ZRVK19_MODEL = make("ZRVK19", 6656, 4452, 5.5, 36.608, 24.486, 1, 9, true,
                                   {1, 1, 6656, 4452, 6656, {50, 30, 6576, 4380}, {22, 16, 20, 4370}},
                                   {2, 2, 3328, 2226, 3328, {30, 16, 3288, 2190}, {18, 25, 6, 2180}},
                                   {2, 4, 3328, 1113, 1664, {20, 10, 1644, 1095}, {10, 10, 2, 1100}});

const CcdModel ZRVK57A_MODEL = [] {
    CcdModel m = make("ZRVK57A", 3072, 2240, 4.54, 13.94688, 10.1696, 1, 8, false,
                      {1, 1, 3072, 2240, 3072, {50, 16, 2752, 2160}, {2960, 16, 40, 2160}},
                      {2, 2, 1536, 1120, 1536, {30, 8, 1376, 1080}, {1480, 8, 20, 1080}},
                      {2, 4, 1536, 560, 768, {15, 4, 688, 540}, {740, 4, 10, 540}});
    m.region = CcdRegionRule::BinnedSkips;
    return m;
}();

const CcdModel ZRVK91A_MODEL = [] {
    CcdModel m = make("ZRVK91A", 3584, 2720, 5.4, 19.3536, 14.688, 0, 8, false,
                      {1, 1, 3584, 2750, 3584, {50, 2, 3384, 2712}, {3486, 30, 30, 2450}},
                      {2, 2, 1792, 1375, 1792, {29, 0, 1692, 1356}, {1750, 15, 20, 1200}},
                      {2, 4, 1792, 687, 896, {15, 0, 846, 678}, {876, 7, 5, 600}});
    m.focusWindow = true;
    return m;
}();

const CcdModel ZRVK85A_MODEL = make("ZRVK85A", 4192, 4096, 9.0, 37.728, 36.864, 1, 7, false,
                                    {1, 1, 4192, 4096, 4192, {44, 0, 4096, 4096}, {26, 0, 10, 4096}},
                                    {2, 2, 2096, 2048, 2096, {26, 0, 2048, 2048}, {18, 0, 6, 2048}},
                                    {2, 4, 2096, 1024, 1048, {13, 0, 1024, 1024}, {9, 0, 3, 1024}});

}  // namespace ccd

// Every large cooled type, over USB and behind the PCIe card: the effective
// area is in pixels of the binned image of the bin mode in force, at once
// after a bin change with no new region, and a frame read leaves it. A
// camera with a light-sensitive area of its own (its readout's margins left
// out, or its bin modes' rows) gives that area, binned; the others the
// region delivered.
#include <vector>

#include "CooledTypes.h"

namespace largecooled {
namespace {

// The light-sensitive area at bin `bin`, in binned pixels, of the types
// that have one of their own; `found` false for the others.
Region ownArea(uint32_t type, uint32_t bin, bool* found) {
    *found = true;
    switch (type) {
        case 4062:
        case 4063: return {24 / bin, 0, 9576 / bin, 6388 / bin};
        case 4066:
        case 4067: return {58 / bin, 92 / bin, 14246 / bin, 10656 / bin};
        case 4054: return {36 / bin, 28 / bin, 4164 / bin, 2796 / bin};
        case 4057: return {8 / bin, 12 / bin, 2456 / bin, 2068 / bin};
        case 4058: return {0, 0, 4096 / bin, 2048 / bin};
        case 4069: return {24 / bin, 0, 6252 / bin, 4176 / bin};
        case 4071: return {0, 0, 1624 / bin, 1136 / bin};
        case 4072: return {0, 0, 6512 / bin, 4870 / bin};
        case 4070: return {4 / bin, 60 / bin, 6072 / bin, (4104 - 60 / bin) / bin};
        case 4078:
        case 4079: return {0, 60 / bin, 3008 / bin, (3012 - 60 / bin) / bin};
        default: *found = false; return {};
    }
}

class EffectiveAreaLargeSensor : public CooledTypeCapture {
protected:
    std::vector<uint32_t> area() {
        uint32_t a[4] = {};
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &a[0], &a[1], &a[2], &a[3]), 0u);
        return {a[0], a[1], a[2], a[3]};
    }
    // What the area is with binned region r in force at `bin`.
    std::vector<uint32_t> expected(uint32_t bin, const Region& r) {
        bool own = false;
        const Region m = ownArea(row().type, bin, &own);
        if (own) return {m.x, m.y, m.xsize, m.ysize};
        return {r.x, r.y, r.xsize, r.ysize};
    }
};

TEST_P(EffectiveAreaLargeSensor, BinnedAtOnceAfterABinChangeAndAfterAFrame) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_SINGLE));
    const Size image = row().singleImage;
    EXPECT_EQ(area(), expected(1, {0, 0, image.width, image.height})) << "after the init";
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    EXPECT_EQ(area(), expected(2, {0, 0, image.width / 2, image.height / 2})) << "bin 2, no new region";
    const Region small{8, 6, 64, 32};
    ASSERT_EQ(SetZORVEXResolution(h, small.x, small.y, small.xsize, small.ysize), 0u);
    EXPECT_EQ(area(), expected(2, small)) << "a region at bin 2";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    EXPECT_EQ(area(), expected(2, small)) << "after a frame";
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    const std::vector<uint32_t> a = area();
    EXPECT_EQ(a, expected(1, {a[0], a[1], a[2], a[3]})) << "bin 1 again";
    EXPECT_LE(a[0] + a[2], image.width);
    EXPECT_LE(a[1] + a[3], image.height);
}

// Every cooled type, and the 14304 x 10748 colour camera behind the card.
std::vector<CooledType> everyCooledType() {
    std::vector<CooledType> types(std::begin(COOLED_TYPES), std::end(COOLED_TYPES));
    types.push_back({"K58CTaloPcieLargeSensor", 4067, 0xC414, true, "ZRVK58CTALO-", TALO_IMAGE, TALO_IMAGE, TALO_ROWS,
                     TALO_ROWS, 16});
    return types;
}

INSTANTIATE_TEST_SUITE_P(Types, EffectiveAreaLargeSensor, ::testing::ValuesIn(everyCooledType()), cooledTypeName);

}  // namespace
}  // namespace largecooled

// Every large cooled type, over USB and behind the PCIe card: the effective
// area is in pixels of the binned image of the bin mode in force, at once
// after a bin change with no new region, and a frame read leaves it; it lies
// on that image. A camera with a light-sensitive area of its own (its
// readout's margins left out, or its bin modes' rows) gives that area,
// binned; the others (ZRVK48 and ZRVK88, whose output has no margins, among
// them) the region delivered. After an init in live mode, a camera whose live image
// is smaller than its single frames gives the area's part on the live
// image, counted from its corner as regions are: a region the camera takes,
// whose live frames show those sensor pixels.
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
        case 4070: return {4 / bin, 60 / bin, 6072 / bin, 4044 / bin};
        case 4078:
        case 4079: return {0, 60 / bin, 3008 / bin, 2952 / bin};
        default: *found = false; return {};
    }
}

// After an init in live mode, at bins 1 and 2, of the types whose live
// image is smaller than their single frames: the light-sensitive area above
// less the live image's corner on the single-frame image, cut to the live
// image (ZRVK65 (48, 28) 4164 x 2796, ZRVK35 (8, 12) 2456 x 2068, ZRVK82C
// (4, 60) 6072 x 4040, the 3008-column twins (0, 14) 3008 x 3008).
struct LiveArea {
    uint32_t type;
    Region bin1, bin2;
};
constexpr LiveArea LIVE_AREAS[] = {
    {4054, {0, 0, 4152, 2796}, {0, 0, 2076, 1398}},     {4057, {0, 0, 2456, 2068}, {0, 0, 1228, 1034}},
    {4070, {0, 0, 6072, 4040}, {0, 0, 3036, 2020}},     {4078, {0, 46, 3008, 2952}, {0, 23, 1504, 1476}},
    {4079, {0, 46, 3008, 2952}, {0, 23, 1504, 1476}},
};

const LiveArea* liveArea(uint32_t type) {
    for (const LiveArea& a : LIVE_AREAS) {
        if (a.type == type) return &a;
    }
    return nullptr;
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
    // The same after an init in live mode.
    std::vector<uint32_t> expectedLive(uint32_t bin, const Region& r) {
        const LiveArea* live = liveArea(row().type);
        if (live == nullptr || row().pcieProduct != 0) return expected(bin, r);
        const Region& a = bin == 1 ? live->bin1 : live->bin2;
        return {a.x, a.y, a.xsize, a.ysize};
    }
    // The area lies on the image of `width` x `height` binned at `bin`.
    static void expectOnImage(const std::vector<uint32_t>& a, uint32_t width, uint32_t height, uint32_t bin) {
        EXPECT_LE(a[0] + a[2], width / bin) << "bin " << bin;
        EXPECT_LE(a[1] + a[3], height / bin) << "bin " << bin;
    }
    // The area is taken as the region in force.
    void expectTaken(const std::vector<uint32_t>& a) {
        EXPECT_EQ(SetZORVEXResolution(h, a[0], a[1], a[2], a[3]), 0u) << "the area as the region";
    }
};

TEST_P(EffectiveAreaLargeSensor, BinnedAtOnceAfterABinChangeAndAfterAFrame) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_SINGLE));
    const Size image = row().singleImage;
    EXPECT_EQ(area(), expected(1, {0, 0, image.width, image.height})) << "after the init";
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    EXPECT_EQ(area(), expected(2, {0, 0, image.width / 2, image.height / 2})) << "bin 2, no new region";
    expectOnImage(area(), image.width, image.height, 2);
    const Region small{8, 6, 64, 32};
    ASSERT_EQ(SetZORVEXResolution(h, small.x, small.y, small.xsize, small.ysize), 0u);
    EXPECT_EQ(area(), expected(2, small)) << "a region at bin 2";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    EXPECT_EQ(area(), expected(2, small)) << "after a frame";
    bool own = false;
    ownArea(row().type, 2, &own);
    if (!own) {
        EXPECT_EQ(area(), (std::vector<uint32_t>{small.x, small.y, p.width, p.height})) << "the frame delivered";
    }
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    const std::vector<uint32_t> a = area();
    EXPECT_EQ(a, expected(1, {a[0], a[1], a[2], a[3]})) << "bin 1 again";
    expectOnImage(a, image.width, image.height, 1);
}

// After an init in live mode, at every bin and through the switch a single
// exposure makes, the area lies on the live image; a live frame of it shows
// the sensor pixels the table places there.
TEST_P(EffectiveAreaLargeSensor, LiveInitGivesItOnTheLiveImage) {
    ASSERT_NO_FATAL_FAILURE(openType(ZORVEX_STREAM_LIVE));
    const Size image = row().liveImage;
    std::vector<uint32_t> a = area();
    EXPECT_EQ(a, expectedLive(1, {0, 0, image.width, image.height})) << "after the init";
    expectTaken(a);
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    a = area();
    EXPECT_EQ(a, expectedLive(2, {0, 0, image.width / 2, image.height / 2})) << "bin 2, no new region";
    expectOnImage(a, image.width, image.height, 2);
    expectTaken(a);
    const Region whole{a[0], a[1], a[2], a[3]};
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    if (liveArea(row().type) != nullptr && row().pcieProduct == 0) {
        Picture p;
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        const uint32_t read = readLive(&p);
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        ASSERT_EQ(read, 0u);
        ASSERT_EQ(p.width, whole.xsize);
        ASSERT_EQ(p.height, whole.ysize);
        // Some cameras end their stream's frame with a marker or clear the sensor's edge.
        const uint32_t lastRow = whole.ysize - 1, edge = whole.xsize - 4;
        const auto marked = [lastRow, edge](uint32_t i, uint32_t j) { return j == lastRow || i >= edge; };
        EXPECT_GE(frameShown(p, 2, whole, true, true, marked), 0) << "no frame of the camera matches the picture";
    }
    const Region small{8, 6, 64, 32};
    ASSERT_EQ(SetZORVEXResolution(h, small.x, small.y, small.xsize, small.ysize), 0u);
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    EXPECT_EQ(area(), expectedLive(2, small)) << "after a single frame";
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    a = area();
    EXPECT_EQ(a, expectedLive(1, {a[0], a[1], a[2], a[3]})) << "bin 1 again";
    expectOnImage(a, image.width, image.height, 1);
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

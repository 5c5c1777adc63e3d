// Every USB3 camera through the C API: GetZORVEXEffectiveArea is the region
// delivered, in pixels of the binned image, also after a bin change with no
// new region, where the frames show the region the change left in force.
#include <string>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

class EffectiveAreaIsTheRegionDelivered : public RegionTable {
protected:
    // The area read now, and the next live frame has its size and shows the
    // sensor from its origin at this binning.
    void expectAreaDelivered(const char* step, uint32_t bin, const Region& expected) {
        SCOPED_TRACE(step);
        const Region a = effectiveArea();
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
                  std::vector<uint32_t>({expected.x, expected.y, expected.xsize, expected.ysize}));
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        const Region shown = picture(bin, expected, true);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, 16, shown));
        EXPECT_GE(frameShown(p, 16, bin, shown, true), 0) << NO_MATCH;
    }
};

TEST_P(EffectiveAreaIsTheRegionDelivered, AfterARegionAndAfterABinChange) {
    ASSERT_NO_FATAL_FAILURE(open());
    const Region r{200, 160, 64, 48};
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUpFrame(16, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreaDelivered("region set", 1, r));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreaDelivered("bin 2", 2, {r.x / 2, r.y / 2, r.xsize / 2, r.ysize / 2}));
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(expectAreaDelivered("bin 1 again", 1, r));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Usb3, EffectiveAreaIsTheRegionDelivered, ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)),
                         usb3RowName);

// The plain flow: an init leaves the whole image, which a bin change halves.
class EffectiveAreaAfterInit : public RegionTable {};

TEST_P(EffectiveAreaAfterInit, WholeImageThenItsBinnedHalf) {
    ASSERT_NO_FATAL_FAILURE(open());
    const Region whole{0, 0, row().width, row().height};
    Region a = effectiveArea();
    EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
              std::vector<uint32_t>({0, 0, whole.xsize, whole.ysize}));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    a = effectiveArea();
    EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
              std::vector<uint32_t>({0, 0, whole.xsize / 2, whole.ysize / 2}));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
    EXPECT_EQ(p.width, whole.xsize / 2);
    EXPECT_EQ(p.height, whole.ysize / 2);
}

INSTANTIATE_TEST_SUITE_P(Usb3, EffectiveAreaAfterInit, ::testing::ValuesIn(usb3Rows({4001})), usb3RowName);

}  // namespace

// Every USB3 camera through the C API: GetZORVEXEffectiveArea is the region
// delivered, in pixels of the binned image (live, on a camera whose live
// image is smaller, the region's part there), also after a bin change with
// no new region, where the frames show the region the change left in force;
// on the full-frame cameras it is their fixed light-sensitive area (the
// readout without its margins), binned, whatever the region, on the image
// of the last init: after a live init the live image is that area.
#include <string>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

class EffectiveArea : public RegionTable {
protected:
    // The effective area read now at `bin`: the row's fixed area on the last
    // init's image, binned, where the camera has one, else `delivered` (in
    // binned pixels).
    void expectAreaOf(uint32_t bin, const Region& delivered) {
        const Region e = fixedArea();
        const Region expected = e.xsize != 0 ? Region{e.x / bin, e.y / bin, e.xsize / bin, e.ysize / bin} : delivered;
        const Region a = effectiveArea();
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
                  std::vector<uint32_t>({expected.x, expected.y, expected.xsize, expected.ysize}));
    }
};

class EffectiveAreaIsTheRegionDelivered : public EffectiveArea {
protected:
    // Live, region r in force: the area read now is the picture live frames
    // deliver of it, and the next live frame has its size and shows the
    // sensor from its origin at this binning.
    void expectAreaDelivered(const char* step, uint32_t bin, const Region& r) {
        SCOPED_TRACE(step);
        const Region shown = picture(bin, r, true);
        expectAreaOf(bin, shown);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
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

// The plain flow: an init leaves the whole image, which a bin change halves
// at once; where the image is small enough the next single frame is that
// half.
class EffectiveAreaAfterInit : public EffectiveArea {};

TEST_P(EffectiveAreaAfterInit, WholeImageThenItsBinnedHalf) {
    ASSERT_NO_FATAL_FAILURE(open());
    const Region whole{0, 0, row().width, row().height};
    {
        SCOPED_TRACE("after the init");
        expectAreaOf(1, whole);
    }
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    {
        SCOPED_TRACE("bin 2");
        expectAreaOf(2, {0, 0, whole.xsize / 2, whole.ysize / 2});
    }
    if (uint64_t(whole.xsize) * whole.ysize > (3u << 20)) return;
    Picture p;
    ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
    EXPECT_EQ(p.width, whole.xsize / 2);
    EXPECT_EQ(p.height, whole.ysize / 2);
}

INSTANTIATE_TEST_SUITE_P(Usb3, EffectiveAreaAfterInit, ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)), usb3RowName);

// The full-frame cameras after an init in live mode: the live image is the
// light-sensitive area, so the effective area is the whole live image,
// binned, and a region the image takes; a live frame of a small region
// shows the sensor there.
class EffectiveAreaAfterLiveInit : public EffectiveArea {};

TEST_P(EffectiveAreaAfterLiveInit, TheWholeLiveImageBinned) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    const Region live{0, 0, row().liveWidth, row().liveHeight};
    for (uint32_t bin : {1u, 2u}) {
        SCOPED_TRACE("bin " + std::to_string(bin));
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        const Region a = effectiveArea();
        EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}),
                  std::vector<uint32_t>({0, 0, live.xsize / bin, live.ysize / bin}));
        EXPECT_EQ(SetZORVEXResolution(h, a.x, a.y, a.xsize, a.ysize), 0u);
    }
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    const Region r{200, 160, 64, 48};
    ASSERT_NO_FATAL_FAILURE(setUpFrame(16, 1, r));
    ASSERT_NO_FATAL_FAILURE(expectAreaOf(1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectShape(p, 16, r));
    EXPECT_GE(frameShown(p, 16, 1, r, true), 0) << NO_MATCH;
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Usb3, EffectiveAreaAfterLiveInit, ::testing::ValuesIn(usb3Rows({4043, 4068, 4053, 4074})),
                         usb3RowName);

}  // namespace

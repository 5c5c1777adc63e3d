// One camera of each family whose depth follows the stream mode: a depth the
// program set holds through its session, and a second session (close, open
// again, init) starts with each mode's own depth, as the first did, the
// frames at the depth read.
#include <string>

#include "tests/alltypes/RegionTable.h"

namespace {

class SecondSession : public RegionTable {
protected:
    // The depth each mode's init gives.
    void ownDepths(uint32_t* single, uint32_t* live) {
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
        *single = readings().bpp;
        ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
        *live = readings().bpp;
    }

    // Opened again, as open() leaves a camera.
    void reopen() {
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0);
        if (row().guideModeOff) {
            SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE);
            SetZORVEXParam(h, CONTROL_GUIDEMODE, 0);
        }
        platform::clock::setScale(row().clockScale);
    }

    // A frame of the mode in force is of the depth the readings give.
    void frameAtTheDepthRead(bool live) {
        const uint32_t bits = readings().bpp;
        const Region r{7, 5, 33, 21};
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        Picture p;
        if (live) {
            ASSERT_NO_FATAL_FAILURE(liveFrame(&p));
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        } else {
            ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        }
        EXPECT_EQ(p.bpp, bits) << (live ? "live" : "single");
        EXPECT_GE(frameShown(p, bits, 1, picture(1, r, live), live), 0) << NO_MATCH;
    }
};

TEST_P(SecondSession, StartsWithEachModesOwnDepth) {
    ASSERT_NO_FATAL_FAILURE(open());
    uint32_t single = 0, live = 0;
    ASSERT_NO_FATAL_FAILURE(ownDepths(&single, &live));
    // A depth that differs from one mode's own shows whether it leaks.
    const uint32_t set = single == 16 ? 8u : 16u;
    ASSERT_EQ(SetZORVEXBitsMode(h, set), 0u);
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(readings().bpp, set) << "the depth set holds through the session";

    ASSERT_EQ(CloseZORVEX(h), 0u);
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    EXPECT_EQ(readings().bpp, single) << "single frames";
    ASSERT_NO_FATAL_FAILURE(frameAtTheDepthRead(false));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    EXPECT_EQ(readings().bpp, live) << "live video";
    ASSERT_NO_FATAL_FAILURE(frameAtTheDepthRead(true));
}

// The USB3 sensor cameras, a later cooled one, one that sends its whole
// output, one with a live image of its own, and a USB2 one.
INSTANTIATE_TEST_SUITE_P(Families, SecondSession,
                         ::testing::ValuesIn(tableRowsOf({4001u, 4071u, 4064u, 4057u, 3002u})), tableRowName);

}  // namespace

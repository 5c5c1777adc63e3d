// Frames of the 4968 x 3378 camera checked pixel by pixel: live windows of
// the 4936 x 3286 image (their rows read from the sensor at the region),
// single shots of the whole sensor cut with and without the overscan, at
// both depths and bin modes.
#include "K44Fixture.h"

namespace {

using namespace k44test;
using test::Picture;
using test::Region;

struct FrameCase {
    uint32_t bits, bin;
    Region region;  // binned
};

class K44FramesLargeSensor : public K44Test {};

// Live pictures show the image at the region's origin: sensor (x + 4, y + 82).
TEST_F(K44FramesLargeSensor, LiveRegionsAtBothDepthsAndBinModes) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    const FrameCase cases[] = {
        {8, 1, {100, 40, 64, 30}},  {16, 1, {LIVE_W - 37, LIVE_H - 23, 37, 23}},
        {8, 2, {7, 5, 33, 21}},     {16, 2, {LIVE_W / 2 - 20, LIVE_H / 2 - 11, 20, 11}},
        {8, 1, {7, 5, 33, 21}},     // an odd first row: the window starts one row above
    };
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, cases[0].region));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, bin " << c.bin << " at " << c.region.x << ", "
                                        << c.region.y);
        ASSERT_NO_FATAL_FAILURE(setUp(c.bits, c.bin, c.region));
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, c.region.xsize);
        ASSERT_EQ(p.height, c.region.ysize);
        EXPECT_EQ(p.bpp, c.bits);
        expectSensor(p, c.bin, c.region.x * c.bin + LEFT, c.region.y * c.bin + TOP);
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A single shot reads the whole sensor; the cut starts at the sensor's
// origin, or at the live image's when the overscan is left out.
TEST_F(K44FramesLargeSensor, SingleShotsWithAndWithoutOverscan) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    struct Row {
        uint32_t ignoreOverscan;
        FrameCase frame;
    };
    const Row rows[] = {
        {0, {16, 1, {0, 0, SENSOR_W, SENSOR_H}}},
        {0, {8, 2, {SENSOR_W / 2 - 30, SENSOR_H / 2 - 20, 30, 20}}},
        {1, {16, 1, {LIVE_W - 37, LIVE_H - 23, 37, 23}}},
        {1, {8, 2, {7, 5, 33, 21}}},
    };
    for (const Row& r : rows) {
        const FrameCase& c = r.frame;
        SCOPED_TRACE(testing::Message() << "overscan left out " << r.ignoreOverscan << ", " << c.bits << " bits, bin "
                                        << c.bin);
        ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, r.ignoreOverscan), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(c.bits, c.bin, c.region));
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, c.region.xsize);
        ASSERT_EQ(p.height, c.region.ysize);
        const uint32_t dx = r.ignoreOverscan != 0 ? LEFT : 0, dy = r.ignoreOverscan != 0 ? TOP : 0;
        expectSensor(p, c.bin, c.region.x * c.bin + dx, c.region.y * c.bin + dy);
    }
}

// Leaving live mode without a stop (the class's own mode switch): the
// stream reader still runs when the single frame is read out of the DDR, and
// is stopped first, so that none of its queued transfers takes part of it.
// The region stays on the live image the init set up.
TEST_F(K44FramesLargeSensor, SingleFrameRightAfterLiveFramesIsWhole) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {200, 100, 64, 32}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(camera().isasylive.load(), 1);
    void* handle = record().handle.load();
    ASSERT_EQ(camera().SetStreamMode(handle, 0), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 200, 100, 64, 32), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(camera().isasylive.load(), 0);
    expectSensor(p, 1, LEFT + 200, TOP + 100);
}

}  // namespace

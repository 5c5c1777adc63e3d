// Single and live frames of the four models through the capture exports,
// checked pixel by pixel against the coordinate pattern the simulated camera
// sent: region, depth, software binning, the frames dropped after a setting
// change, and a long exposure with the clock sped up.
#include "tests/k28api/K28ApiFixture.h"

namespace {

using namespace k28api;

using K28ApiFramesThreaded = K28EachModel;

// Single frames read the whole chip; the region is cut on the host.
TEST_P(K28ApiFramesThreaded, SingleFramesRegionDepthAndBinning) {
    struct Row {
        uint32_t bits, bin;
        Region region;
    };
    const Row rows[] = {
        {8, 1, {1000, 1150, 96, 50}},
        {16, 1, {37, 21, 64, 40}},
        {8, 2, {19, 11, 32, 20}},
        {16, 2, {450, 280, 40, 24}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, bin " << r.bin);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        const uint32_t started = ExpZORVEXSingleFrame(h);
        EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        EXPECT_EQ(p.channels, 1u);
        expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
}

// Live frames read a window around the region (starting on a multiple of 8)
// and deliver the region itself. A change of region, depth, binning or gain drops one frame
// (answered with its byte count), then every frame is delivered again.
TEST_P(K28ApiFramesThreaded, LiveFramesFollowSettingChanges) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {10, 10, 100, 60}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    int skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1) << "the set-up's changes drop one frame";
    int64_t last = expectSensor(p, 1, 10, 10);
    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0) << "no change, no drop";
    EXPECT_GT(expectSensor(p, 1, 10, 10), last);

    struct Row {
        const char* name;
        uint32_t bits, bin;
        Region region;
        double gain;
    };
    const Row rows[] = {
        {"moved", 8, 1, {33, 17, 48, 40}, 10},
        {"16 bits", 16, 1, {33, 17, 48, 40}, 10},
        {"binned 2x2, 16 bits", 16, 2, {8, 8, 50, 30}, 10},
        {"binned 2x2, 8 bits", 8, 2, {3, 100, 40, 20}, 10},
        {"gain only", 8, 2, {3, 100, 40, 20}, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        skipped = 0;
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 1);
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        last = expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
    EXPECT_EQ(record().livecount.load(), 7);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// 100 s does not fit the sensor's 20-bit frame counter: the line is stretched
// and the camera runs the long exposure. The export waits it out (the clock
// runs 200 times faster) and drops the first frame after the change.
TEST_P(K28ApiFramesThreaded, LongExposure) {
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {200, 100, 32, 16}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 100e6), 0u);
    ASSERT_EQ(controls(0xF0).size(), 1u);
    EXPECT_EQ(controls(0xF0)[0].data, (Bytes{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
    const double periodMs = simcam->framePeriodUs() / 1000;
    EXPECT_NEAR(periodMs, 100000, 100);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 3600000), 0u);

    platform::clock::setScale(200);
    const double start = platform::clock::nowMs();
    const uint32_t started = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_GE(platform::clock::nowMs() - start, periodMs) << "no frame before the exposure ended";
    EXPECT_EQ(GetZORVEXExposureRemaining(h), 0u);
    expectSensor(p, 1, 200, 100);
}

INSTANTIATE_TEST_SUITE_P(Models, K28ApiFramesThreaded, testing::ValuesIn(MODELS), typeName);

}  // namespace

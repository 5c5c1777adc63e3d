// Frames of the 1920 x 1080 family: single frames (their start answers 0),
// live frames whose window starts at the region itself, region and depth
// changes between live frames, the binned region check, the slow-clock long
// exposure, and the product on the offset list (type 4076).
#include "SensorFixture.h"

namespace {

using namespace sensortest;

constexpr uint32_t K96_WIDE_BITS = 12;

using K96Frames = SensorTest<ZRVG3K96BASE>;

TEST_F(K96Frames, SingleAndLiveFramesPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(open(4025));
    expectSingleFrames({{16, 1, {37, 21, 64, 40}}, {8, 2, {300, 200, 32, 20}}, {8, 1, {1856, 1030, 64, 50}}},
                       K96_WIDE_BITS, 0);

    // New region, depth and binning between live frames: the next frame has
    // the new geometry, read from the region's own origin.
    cam->SetStreamMode(handle(), 1);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {13, 21, 100, 60}));
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    expectLiveFrames({{8, 1, {13, 21, 100, 60}},
                      {16, 1, {2, 3, 48, 40}},
                      {16, 2, {7, 9, 50, 30}},
                      {8, 1, {1000, 500, 96, 61}},
                      {16, 1, {1000, 500, 96, 61}}},
                     K96_WIDE_BITS);
    EXPECT_EQ(cam->chipoutputsizex, 104u) << "a width that is a multiple of 8 gets 8 more columns";
}

// The binned region must lie on the sensor: 2x2 at (0, 0, 1920, 1080) used
// to pass and ask for a 3848 x 2192 frame of 16-bit samples, more than the
// frame buffers hold.
TEST_F(K96Frames, BinnedRegionMustLieOnTheSensor) {
    ASSERT_NO_FATAL_FAILURE(open(4026));
    cam->programbits = 16;  // a depth the program set holds in live mode
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->SetChipBinMode(handle(), 2, 2), 0u);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1080), FAILED);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 961, 540), FAILED);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0xFFFFFFFFu, 0, 2, 2), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K96BASE|SetChipResolution|x + xsize > 1920 || y + ysize > 1080"));
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 960, 540), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.width, 960u);
    EXPECT_EQ(p.height, 540u);
    expectSensor(p, 16, K96_WIDE_BITS, 2, 0, 0);
}

// 400 s needs more than 0xFFFF clocks a line: the sensor runs on the clock
// twenty times slower.
TEST_F(K96Frames, LongExposureOnTheSlowClock) {
    ASSERT_NO_FATAL_FAILURE(openStreaming(4025, {16, 1, {200, 100, 32, 16}}, 0));
    ASSERT_EQ(cam->SetChipExposeTime(handle(), 400e6), 0u);
    cam->UpdateParameters(handle());
    EXPECT_EQ(controls(0xC8).back().data, Bytes{0});
    EXPECT_EQ(simcam->registers().clockByte, 0);
    EXPECT_NEAR(simcam->framePeriodUs() / 1000, 400000, 200);
    expectLongSingleFrame(2000, 16, K96_WIDE_BITS, 200, 100, 0);
}

// Type 4076 (product 0x0463) is on the offset list: no frame counter, the
// raw frame is the camera's to its last byte. Type 4025 (0x0291) sends the
// counter, so its raw frame ends with the stream's pattern.
TEST_F(K96Frames, OffsetListDecidesWhereTheFrameStarts) {
    for (uint32_t type : {4076u, 4025u}) {
        SCOPED_TRACE(type);
        ASSERT_NO_FATAL_FAILURE(open(type));
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {1856, 1030, 64, 50}));
        ASSERT_EQ(cam->BeginSingleExposure(handle()), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        const int64_t n = expectSensor(p, 8, K96_WIDE_BITS, 1, 1856, 1030);
        const size_t end = size_t(cam->chipoutputsizex) * cam->chipoutputsizey;
        const Bytes tail(cam->rawarray + end - 4, cam->rawarray + end);
        if (type == 4025) {
            EXPECT_EQ(tail, (Bytes{0xEE, 0x11, 0xDD, 0x22}));
        } else {
            // The last row is sensor row 1111 - 16 of the full window.
            const uint32_t y = cam->chipoutputsizey - 1 - 16;
            EXPECT_EQ(tail, (Bytes{test::pixel8(1924, y, n), test::pixel8(1925, y, n), test::pixel8(1926, y, n),
                                   test::pixel8(1927, y, n)}));
        }
        TearDown();
        SetUp();
    }
}

}  // namespace

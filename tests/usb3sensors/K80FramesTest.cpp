// Frames of the 3056 x 2048 family through the USB3 frame paths, checked
// pixel by pixel against the coordinate-encoded samples the simulated
// camera made from the window and depth registers the library wrote. The
// suites open the large sensor (32 MiB frame queue), hence their names.
#include "SensorFixture.h"

namespace {

using namespace sensortest;

constexpr uint32_t WIDE_BITS = 14;

class K80LargeSensorFrames : public SensorTest<ZRVG3K80BASE> {
protected:
    // The shortest line, so that full frames come quickly.
    void openFast(uint32_t type, uint8_t mode) {
        ASSERT_NO_FATAL_FAILURE(plug(type));
        cam->SetStreamMode(handle(), mode);
        ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
        ASSERT_EQ(cam->SetChipUSBTraffic(handle(), 0), 0u);
    }
};

// Single frames come from the running stream: the whole sensor is read and
// the region cut out on the host. Live, a window around the region (starting
// on a multiple of 8); the picture is the region all the same.
TEST_F(K80LargeSensorFrames, SingleAndLiveFramesPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(openFast(4008, 0));
    expectSingleFrames({{16, 1, {37, 21, 64, 40}},
                        {8, 1, {2990, 2000, 66, 48}},
                        {8, 2, {19, 11, 32, 20}},
                        {16, 2, {700, 500, 40, 24}}},
                       WIDE_BITS);
    // The sleep/wake pair restarted the sensor's frame each time.
    const std::vector<Write> all = writes();
    EXPECT_EQ(std::count(all.begin(), all.end(), Write{0x81, 512, 1}), 4);

    ASSERT_NO_FATAL_FAILURE(startLive({8, 1, {13, 21, 100, 60}}));
    expectLiveFrames({{8, 1, {13, 21, 100, 60}},
                      {16, 1, {40, 9, 48, 40}},
                      {16, 2, {5, 3, 50, 30}},
                      {8, 2, {101, 77, 40, 20}}},
                     WIDE_BITS);
}

// A setting change drops one frame; none is dropped without one.
TEST_F(K80LargeSensorFrames, LiveFrameSkippedAfterASettingChange) {
    ASSERT_NO_FATAL_FAILURE(openFast(4007, 1));
    ASSERT_EQ(cam->cambits, 8u);
    ASSERT_EQ(cam->SetChipResolution(handle(), 13, 21, 100, 60), 0u);
    ASSERT_EQ(cam->BeginLiveExposure(handle()), 0u);
    Picture p;
    int skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1) << "one frame dropped after the set-up's changes";
    const int64_t first = expectSensor(p, 8, WIDE_BITS, 1, 13, 21);

    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0) << "no change, no drop";
    EXPECT_GT(expectSensor(p, 8, WIDE_BITS, 1, 13, 21), first);

    cam->SetChipGain(handle(), 20);
    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1);
    expectSensor(p, 8, WIDE_BITS, 1, 13, 21);
}

// 300 s run as the firmware's long exposure: 60 frames of 5 s, one frame
// delivered at the end.
TEST_F(K80LargeSensorFrames, LongExposureRunsCountPlusOneFrames) {
    ASSERT_NO_FATAL_FAILURE(openFast(4008, 0));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {300, 200, 32, 16}));
    cam->BeginSingleExposure(handle());
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u) << "the stream runs";
    ASSERT_EQ(cam->SetChipExposeTime(handle(), 300e6), 0u);
    EXPECT_EQ(controls(0xF0).size(), 1u);
    EXPECT_EQ(reg(0x3041, 2), 59u);
    EXPECT_NEAR(simcam->framePeriodUs() / 1000, 300000, 100);
    expectLongSingleFrame(1000, 16, WIDE_BITS, 300, 200);
}

// The product is outside the offset list: its runs start with a frame
// counter, so the delivered raw frame ends with the stream's pattern.
TEST_F(K80LargeSensorFrames, RawFrameEndsWithThePattern) {
    ASSERT_NO_FATAL_FAILURE(openFast(4008, 0));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 64, 32}));
    cam->BeginSingleExposure(handle());
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    const size_t n = size_t(cam->chipoutputsizex) * cam->chipoutputsizey;
    EXPECT_EQ(Bytes(cam->rawarray + n - 4, cam->rawarray + n), (Bytes{0xEE, 0x11, 0xDD, 0x22}));
}

}  // namespace

// The library's automatic gain step on ZRVG2T_C (3015), whose gain writes
// take the longest (each a few tenths of a second): once the gain stands at
// the top of its range, the frames that follow send the camera nothing.
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

// CONTROL_AECAGC: the gain step, metering the whole picture.
constexpr double GAIN_STEP = 2;
constexpr int MOST_FRAMES_TO_TOP = 40;
constexpr int FRAMES_AT_TOP = 4;

class PinnedGainStep : public Usb2Fixture {
protected:
    // Live 8-bit frames of a short exposure with the gain step on; `max`
    // receives the top of the gain's range.
    void startSteppedLive() {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(3015));
        platform::clock::setScale(20);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
        double min = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, GAIN_STEP), 0u);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
    }
    double max = 0;
};

TEST_F(PinnedGainStep, NothingIsSentOnceTheGainStandsAtItsTop) {
    ASSERT_NO_FATAL_FAILURE(startSteppedLive());
    Picture p;
    // The pattern's mean lies below the step's target: each frame raises the gain.
    for (int i = 0; i < MOST_FRAMES_TO_TOP && GetZORVEXParam(h, CONTROL_GAIN) < max; ++i) {
        ASSERT_EQ(readLive(&p), 0u) << "frame " << i;
    }
    ASSERT_EQ(GetZORVEXParam(h, CONTROL_GAIN), max) << "the step never reached the top";
    // A frame whose step ran before the gain was read at its top.
    ASSERT_EQ(readLive(&p), 0u);
    device->log().clear();
    for (int i = 0; i < FRAMES_AT_TOP; ++i) ASSERT_EQ(readLive(&p), 0u) << "frame " << i << " at the top";
    EXPECT_EQ(controls(SENSOR_WRITE).size(), 0u) << "sensor writes while the gain stood at its top";
    EXPECT_EQ(device->log().entries(sim::LogEntry::Kind::Control).size(), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), max);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The step keeps sending the top while the camera takes none of its
// writes, and sends it once more when the camera answers again: a value
// whose set failed is not held, though the gain reads it.
TEST_F(PinnedGainStep, TheTopIsSentAgainOnceTheCameraAnswers) {
    ASSERT_NO_FATAL_FAILURE(startSteppedLive());
    device->faults().failControl(sim::FaultPlan::kAny, 1 << 30);
    // Each frame read runs a step, whose writes fail: the read delivers
    // nothing, the gain reads the step's value.
    Picture p;
    const bool top = test::waitFor([&] {
        GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
        return GetZORVEXParam(h, CONTROL_GAIN) == max;
    }, test::CAMERA_PATIENCE_MS);
    ASSERT_TRUE(top) << "the step never reached the top";
    // A step at the top while the camera still fails.
    GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
    device->faults().clear();
    device->log().clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GT(controls(SENSOR_WRITE).size(), 0u) << "the top the camera never took was not sent again";
    ASSERT_EQ(readLive(&p), 0u);
    device->log().clear();
    for (int i = 0; i < FRAMES_AT_TOP; ++i) ASSERT_EQ(readLive(&p), 0u) << "frame " << i << " at the top";
    EXPECT_EQ(controls(SENSOR_WRITE).size(), 0u) << "the top the camera took was sent again";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

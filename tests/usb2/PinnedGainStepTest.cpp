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

class PinnedGainStep : public Usb2Fixture {};

TEST_F(PinnedGainStep, NothingIsSentOnceTheGainStandsAtItsTop) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(3015));
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, GAIN_STEP), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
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

}  // namespace

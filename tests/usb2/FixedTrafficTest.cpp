// The finder camera (3016) takes one traffic and one speed in each stream
// mode and reads them back. Given those values it keeps the frames'
// exposure, single or live: the next frame lasts the exposure set, by the
// simulated sensor's record of it. A value in force sends the camera
// nothing, also where it goes to the camera object as the first value
// after a new region.
#include <string>

#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

constexpr uint32_t FINDER = 3016;
constexpr uint32_t FINDER_ORIGIN = 4;
constexpr double FINDER_EXPOSURE_US = 100000;
constexpr Region FINDER_REGION{16, 8, 64, 48};
// Frames read at most for one begun after the set.
constexpr int FINDER_FRAMES = 6;

struct FixedSetting {
    const char* name;
    uint8_t mode;
    uint32_t control;
    bool newRegion;  // a region set since the init: the value reaches the camera object
};

void PrintTo(const FixedSetting& s, std::ostream* os) { *os << s.name; }

class Usb2FixedSetting : public Usb2Fixture, public testing::WithParamInterface<FixedSetting> {
protected:
    void nextFrame(Picture* p) {
        if (GetParam().mode == ZORVEX_STREAM_SINGLE) {
            ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
            ASSERT_EQ(readSingle(p), 0u);
        } else {
            ASSERT_EQ(readLive(p), 0u);
        }
    }

    int64_t frameOfPicture(const Picture& p) const {
        return anyFrameShown(p, 1, FINDER_ORIGIN + region.x, FINDER_ORIGIN + region.y);
    }

    Region region{0, 0, 1280, 960};
};

TEST_P(Usb2FixedSetting, KeepsTheExposureAndSendsNothing) {
    const FixedSetting& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(FINDER));
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXStreamMode(h, s.mode), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, FINDER_EXPOSURE_US), 0u);
    if (s.newRegion) {
        region = FINDER_REGION;
        ASSERT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
    }
    if (s.mode == ZORVEX_STREAM_LIVE) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
    }
    Picture p;
    ASSERT_NO_FATAL_FAILURE(nextFrame(&p));

    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, s.control, &lo, &hi, &step), 0u);
    const double value = GetZORVEXParam(h, s.control);
    ASSERT_EQ(lo, hi) << "the mode offers more than one value";
    ASSERT_EQ(value, lo);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, s.control, value), 0u);
    EXPECT_EQ(device->log().count(sim::LogEntry::Kind::Control), 0u) << "the value in force was sent";
    EXPECT_EQ(GetZORVEXParam(h, s.control), value);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), FINDER_EXPOSURE_US);

    // A held value changes nothing: the frames the stream was making come.
    // One taken by the camera object starts the camera's output again.
    const int64_t set = s.newRegion ? usb2cam->framesMade() : 0;
    int64_t n = -1;
    for (int i = 0; i < FINDER_FRAMES && n < set; ++i) {
        ASSERT_NO_FATAL_FAILURE(nextFrame(&p));
        n = frameOfPicture(p);
        ASSERT_GE(n, 0) << "the picture is no frame of the camera";
    }
    EXPECT_EQ(s.mode == ZORVEX_STREAM_SINGLE ? CancelZORVEXExposingAndReadout(h) : StopZORVEXLive(h), 0u);
    ASSERT_GE(n, set) << "no frame begun after the set was delivered";
    sim::FrameTime t;
    ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
    // A row's rounding.
    EXPECT_NEAR(t.lengthMs, FINDER_EXPOSURE_US / 1000, 1) << "frame " << n;
}

const FixedSetting FIXED_SETTINGS[] = {
    {"SingleTrafficHeld", ZORVEX_STREAM_SINGLE, CONTROL_USBTRAFFIC, false},
    {"SingleTrafficAfterRegion", ZORVEX_STREAM_SINGLE, CONTROL_USBTRAFFIC, true},
    {"SingleSpeedAfterRegion", ZORVEX_STREAM_SINGLE, CONTROL_SPEED, true},
    {"LiveTrafficHeld", ZORVEX_STREAM_LIVE, CONTROL_USBTRAFFIC, false},
    {"LiveTrafficAfterRegion", ZORVEX_STREAM_LIVE, CONTROL_USBTRAFFIC, true},
    {"LiveSpeedAfterRegion", ZORVEX_STREAM_LIVE, CONTROL_SPEED, true},
};

INSTANTIATE_TEST_SUITE_P(Finder, Usb2FixedSetting, testing::ValuesIn(FIXED_SETTINGS),
                         [](const testing::TestParamInfo<FixedSetting>& info) { return info.param.name; });

}  // namespace

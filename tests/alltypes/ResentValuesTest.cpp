// Every type through the C API: a program that sends its settings again
// unchanged (a capture panel refreshing, a script setting the gain before
// each batch) changes nothing. Each frame control the camera offers, set
// to the value it reads, the depth, bin mode, region and stream mode in
// force, sent once after they were set up and then again: a single read waiting in another thread delivers its exposure,
// and live video delivers the frames it was making: each began before the
// settings were sent again, or is the one after the frame delivered last
// (the simulated camera's record of the frame its pixels name).
#include <vector>

#include "tests/alltypes/RegionTable.h"

namespace {

// The frame controls whose reading is the value in force.
constexpr uint32_t FRAME_CONTROLS[] = {CONTROL_GAIN,    CONTROL_OFFSET,     CONTROL_EXPOSETIME, CONTROL_SPEED,
                                       CONTROL_WBRED,   CONTROL_WBBLUE,     CONTROL_WBGREEN,    CONTROL_USBTRAFFIC,
                                       CONTROL_GAMMA,   CONTROL_BRIGHTNESS, CONTROL_CONTRAST,   CAM_GPSON,
                                       CONTROL_GUIDEMODE};

// The single exposure the read waits for, on a clock this much faster.
constexpr double WAITED_EXPOSURE_US = 2e6;
constexpr double WAITED_SCALE = 10;
constexpr double RESENT_LIVE_EXPOSURE_US = 1000;
constexpr int LIVE_ROUNDS = 3;

class ResentValues : public RegionTable {
protected:
    // A reading outside the range the camera reports (a few start there)
    // is refused as any value there: it changes nothing either.
    struct Setting {
        uint32_t control;
        double value;
        uint32_t answer;
    };

    // What a program re-sends: each frame control the camera offers at the
    // value it reads, and the geometry it set up.
    struct InForce {
        std::vector<Setting> controls;
        uint32_t bits = 0;
        Region region;
        uint8_t mode = ZORVEX_STREAM_SINGLE;
    };

    InForce inForce(uint32_t bits, const Region& r, uint8_t mode) const {
        InForce s{{}, bits, r, mode};
        for (uint32_t control : FRAME_CONTROLS) {
            if (!offered(control)) continue;
            const double value = GetZORVEXParam(h, control);
            if (value == ZORVEX_PARAM_UNSUPPORTED) continue;
            double min = 0, max = 0, step = 0;
            const bool inRange = GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0 ||
                                 (value >= min && value <= max);
            s.controls.push_back({control, value, inRange ? 0u : ZORVEX_ERROR});
        }
        return s;
    }

    void sendAgain(const InForce& s) const {
        for (const Setting& c : s.controls) {
            EXPECT_EQ(SetZORVEXParam(h, c.control, c.value), c.answer) << "control " << c.control << " at " << c.value;
        }
        EXPECT_EQ(SetZORVEXBitsMode(h, s.bits), 0u);
        EXPECT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, s.region.x, s.region.y, s.region.xsize, s.region.ysize), 0u);
        EXPECT_EQ(SetZORVEXStreamMode(h, s.mode), 0u);
    }

    Region regionFor(bool live) const {
        const Region whole{0, 0, imageWidth(live), imageHeight(live)};
        return row().wholePictureOnly ? whole : regions(1, live).back();
    }
};

TEST_P(ResentValues, ResentUnchangedValuesKeepLiveFramesAndVoidNothing) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t bits = row().depths.back();
    {
        SCOPED_TRACE("a single read waiting");
        const Region r = regionFor(false);
        ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE, &r));
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, r));
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, 1, r));
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, std::min(WAITED_EXPOSURE_US, max)), 0u);
        const InForce settings = inForce(bits, r, ZORVEX_STREAM_SINGLE);
        sendAgain(settings);  // the first time after the depth, bin and region: changes
        Picture p;
        const uint32_t read = readBeside(WAITED_SCALE, [&] { sendAgain(settings); }, &p);
        EXPECT_EQ(read, 0u) << "the exposure was voided";
        if (read == 0) {
            ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, picture(1, r, false)));
        }
    }
    if (!offered(CAM_LIVEFRAME) || row().singleOnly || row().noLive) return;
    SCOPED_TRACE("live video");
    const Region r = regionFor(true);
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE, &r));
    ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, RESENT_LIVE_EXPOSURE_US), 0u);
    ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, 1, r));
    const InForce settings = inForce(bits, r, ZORVEX_STREAM_LIVE);
    sendAgain(settings);
    const Region shown = picture(1, r, true);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    int64_t last = liveFrameOf(p, bits, shown);
    for (int round = 0; round < LIVE_ROUNDS; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const double sentMs = platform::clock::nowMs();
        sendAgain(settings);
        ASSERT_NO_FATAL_FAILURE(nextLiveFrameKept(sentMs, bits, shown, &last));
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, ResentValues, ::testing::ValuesIn(TYPES), tableRowName);

}  // namespace

// The FPGA-timed large sensors time an exposure longer than their frame as
// whole frame periods. Whatever the exposure set, from half the region's
// shortest frame to the longest the control takes, the frames are exposed
// for it, and live frames come every exposure (every shortest frame when
// the exposure is shorter). On a strip of an eighth of the rows, after the
// whole image: judged by the simulated camera's record of the frame its
// pixels show (how long it lasted and how much of it the sensor exposed).
#include <algorithm>
#include <cmath>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

// Multiples of the strip's shortest frame: inside it, just past it, between
// one and two frames, and past two.
constexpr double FRAME_SHARES[] = {0.5, 1.03, 1.5, 2.5, 3.7};
constexpr double STRIP_FRAME_EXPOSURE_US = 1000;
constexpr double LONGEST_EXPOSURE_US = 3.6e9;
// The hour passes in half a second.
constexpr double LONGEST_SCALE = 7200;
// Frames are whole lines of the sensor.
constexpr double SHARE_TOLERANCE = 0.01, WHOLE_LINES_MS = 0.2;
// K44's single shots last their exposure: its frame, the whole sensor's, is
// 3500 lines of 720 counts of 1/16.67 us.
constexpr double K44_SINGLE_FRAME_MS = 3500 * 720 / 16.67 / 1000;

class ExposureInFramePeriods : public RegionTable {
protected:
    // The camera's record of the frame shown by the next picture of an
    // exposure of `ms` (live, the second: the first may have begun as the
    // change came), taken on a clock at least `scale` times fast. A single
    // shot is read on the row's clock once the camera took it: its DDR keeps
    // it, and a transfer's time-outs run on that clock.
    void nextFrame(bool live, const Region& shown, double ms, sim::FrameTime* t, double scale = 1) {
        Picture p;
        const double rowScale = !live && row().singleClockScale != 1 ? row().singleClockScale : row().clockScale;
        platform::clock::setScale(std::max(scale, rowScale));
        if (live) {
            for (int i = 0; i < 2; ++i) ASSERT_EQ(readLive(&p), 0u);
        } else {
            const uint32_t made = framesMade();
            const uint32_t begins = exposeSingle();
            EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
            EXPECT_TRUE(test::waitFor([&] { return framesMade() > made; }, ms + test::CAMERA_PATIENCE_MS));
            platform::clock::setScale(rowScale);
            ASSERT_EQ(readSingle(&p), 0u);
        }
        platform::clock::setScale(row().clockScale);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, 8, shown));
        const int64_t n = frameShown(p, 8, 1, shown, live);
        ASSERT_GE(n, 0) << NO_MATCH;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), t)) << "the camera sent no frame " << n;
    }

    // The frame of an exposure of `ms` is exposed for it and lasts it, or
    // the shortest frame when that is longer.
    void expectExposure(bool live, const Region& shown, double ms, double frameMs, double scale = 1) {
        SCOPED_TRACE(testing::Message() << ms << " ms, the shortest frame " << frameMs << " ms");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, ms * 1000), 0u);
        sim::FrameTime t;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, shown, ms, &t, scale));
        const double tolerance = SHARE_TOLERANCE * ms + WHOLE_LINES_MS;
        EXPECT_NEAR(t.exposedMs, ms, tolerance) << "frame " << t.frame << " exposed of its " << t.lengthMs << " ms";
        EXPECT_GE(t.lengthMs, ms - tolerance);
        EXPECT_LE(t.lengthMs, std::max(ms, frameMs) * (1 + SHARE_TOLERANCE) + WHOLE_LINES_MS)
            << "frame " << t.frame << " exposed for " << t.exposedMs << " ms";
    }

    void exposuresOnAStrip(bool live) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(enterMode(live ? ZORVEX_STREAM_LIVE : ZORVEX_STREAM_SINGLE));
        const bool liveImage = live && row().initOnStreamMode;
        const uint32_t w = imageWidth(liveImage), rows = imageHeight(liveImage);
        ASSERT_NO_FATAL_FAILURE(setUpFrame(8, 1, {0, 0, w, rows}));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, STRIP_FRAME_EXPOSURE_US), 0u);
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        const Region strip{0, rows / 2 - rows / 16, w, rows / 8};
        ASSERT_EQ(SetZORVEXResolution(h, strip.x, strip.y, strip.xsize, strip.ysize), 0u);
        const Region shown = picture(1, strip, live);
        sim::FrameTime shortest;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, shown, STRIP_FRAME_EXPOSURE_US / 1000, &shortest));
        const double frameMs = !live && row().type == 4041 ? K44_SINGLE_FRAME_MS : shortest.lengthMs;
        for (double share : FRAME_SHARES) {
            ASSERT_NO_FATAL_FAILURE(expectExposure(live, shown, std::round(share * frameMs), frameMs));
        }
        ASSERT_NO_FATAL_FAILURE(expectExposure(live, shown, LONGEST_EXPOSURE_US / 1000, frameMs, LONGEST_SCALE));
        if (live) {
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
    }
};

TEST_P(ExposureInFramePeriods, SingleFramesAreExposedForTheExposureSet) {
    ASSERT_NO_FATAL_FAILURE(exposuresOnAStrip(false));
}

TEST_P(ExposureInFramePeriods, LiveFramesAreExposedForTheExposureSet) {
    ASSERT_NO_FATAL_FAILURE(exposuresOnAStrip(true));
}

// The types whose long exposures the FPGA counts in frame periods.
INSTANTIATE_TEST_SUITE_P(Usb3, ExposureInFramePeriods,
                         ::testing::ValuesIn(usb3Rows({4048, 4051, 4041, 4043, 4068, 4053, 4074})), tableRowName);

}  // namespace

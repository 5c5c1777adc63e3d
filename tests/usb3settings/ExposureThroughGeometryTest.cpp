// The USB3 cameras whose sensor is timed in lines of its window: after the
// exposure, a depth or region change (the header's order) gives the frames
// the timing sending the exposure again gives them, and the exposure set.
// From 8 bits, bin 1 and the whole image at an exposure of 0.6 times that
// image's shortest frame: 16 bits (a longer line, the whole image's frame
// longer than the exposure), then a strip of an eighth of the rows (live,
// its frames shorter than the whole image's). Judged by the simulated
// camera's record of the frame its pixels show: how long it lasted and how
// much of it the sensor exposed (the lines from its shutter line on).
#include <cmath>
#include <string>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

constexpr double SHORT_EXPOSURE_US = 1000;
constexpr double EXPOSURE_OF_WHOLE_FRAME = 0.6;
// The frames' length and exposure are whole lines of the sensor.
constexpr double LENGTH_TOLERANCE = 0.01, EXPOSURE_TOLERANCE = 0.02, LINES_MS = 0.05;

class ExposureThroughGeometry : public RegionTable {
protected:
    // The camera's record of the next frame delivered of region r at the
    // depth (live, the second: the first may have begun as the change came).
    void nextFrame(bool live, uint32_t bits, const Region& r, sim::FrameTime* t) {
        Picture p;
        if (live) {
            for (int i = 0; i < 2; ++i) ASSERT_EQ(readLive(&p), 0u);
        } else {
            ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        }
        ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, r));
        const int64_t n = frameShown(p, bits, 1, r, live);
        ASSERT_GE(n, 0) << NO_MATCH;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), t)) << "the camera sent no frame " << n;
    }

    // After a change: the next frame is timed as it is once the exposure is
    // sent again, and both are exposed for the exposure. `again` receives
    // the frame after the exposure was sent again.
    void expectTimedAsSentAgain(const char* change, bool live, uint32_t bits, const Region& r, double exposureUs,
                                sim::FrameTime* again) {
        SCOPED_TRACE(change);
        sim::FrameTime after;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, bits, r, &after));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, bits, r, again));
        EXPECT_NEAR(after.lengthMs, again->lengthMs, LENGTH_TOLERANCE * again->lengthMs + LINES_MS)
            << "the frame after the change lasted " << after.lengthMs << " ms, after the exposure sent again "
            << again->lengthMs << " ms";
        const double exposureMs = exposureUs / 1000;
        for (const sim::FrameTime& t : {after, *again}) {
            EXPECT_NEAR(t.exposedMs, exposureMs, EXPOSURE_TOLERANCE * exposureMs + LINES_MS)
                << "frame " << t.frame << " exposed for " << t.exposedMs << " ms of its " << t.lengthMs << " ms";
        }
    }

    void depthThenStrip(bool live) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(enterMode(live ? ZORVEX_STREAM_LIVE : ZORVEX_STREAM_SINGLE));
        const Region whole{0, 0, row().width, row().height};
        ASSERT_NO_FATAL_FAILURE(setUpFrame(8, 1, whole));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        sim::FrameTime shortest;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, 8, whole, &shortest));
        const double exposureUs = std::round(EXPOSURE_OF_WHOLE_FRAME * shortest.lengthMs * 1000);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);

        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        sim::FrameTime wide;
        ASSERT_NO_FATAL_FAILURE(expectTimedAsSentAgain("16 bits", live, 16, whole, exposureUs, &wide));

        const Region strip{0, row().height / 2 - row().height / 16, row().width, row().height / 8};
        ASSERT_EQ(SetZORVEXResolution(h, strip.x, strip.y, strip.xsize, strip.ysize), 0u);
        sim::FrameTime stripped;
        ASSERT_NO_FATAL_FAILURE(expectTimedAsSentAgain("strip", live, 16, strip, exposureUs, &stripped));
        if (live) {
            EXPECT_LT(stripped.lengthMs, 0.9 * wide.lengthMs)
                << "the strip's frames come no faster than the whole image's (" << wide.lengthMs << " ms)";
            EXPECT_EQ(StopZORVEXLive(h), 0u);
        }
    }
};

TEST_P(ExposureThroughGeometry, SingleFramesAreTimedAsTheExposureSentAgain) {
    ASSERT_NO_FATAL_FAILURE(depthThenStrip(false));
}

TEST_P(ExposureThroughGeometry, LiveFramesAreTimedAsTheExposureSentAgain) {
    ASSERT_NO_FATAL_FAILURE(depthThenStrip(true));
}

// The types whose exposure timing counts lines of the window in force.
INSTANTIATE_TEST_SUITE_P(Usb3, ExposureThroughGeometry,
                         ::testing::ValuesIn(usb3Rows({4001, 4002, 4004, 4005, 4007, 4008, 4013, 4019, 4023, 4028,
                                                       4029, 4010, 4011, 4049, 4038, 4039})),
                         tableRowName);

}  // namespace

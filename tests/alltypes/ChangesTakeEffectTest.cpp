// Every type through the C API: a change answered with success reaches the
// next frame delivered, and no frame of the settings before comes after it.
// A longer exposure's single frame and the first live frame after the change
// began after it and lasted the new exposure (the simulated camera's record
// of the frame whose number its pixels carry); a region moved by a few rows
// while live video runs delivers only frames of its new rows; a bin mode and
// then 1 x 1 with the whole image delivers the whole image.
#include <string>

#include "sim/camera/FrameTimes.h"
#include "tests/alltypes/RegionTable.h"

namespace {

constexpr double SHORT_EXPOSURE_US = 1000;
// The longer exposures, on a clock at least this much faster.
constexpr double LONGER_SINGLE_MS = 1000;
constexpr double LONGER_LIVE_MS = 500;
constexpr double LONGER_SCALE = 10;

// The camera's record of the frame it numbered `n`.
sim::FrameTime recorded(int64_t n) {
    sim::FrameTime t;
    EXPECT_GE(n, 0) << NO_MATCH;
    if (n >= 0) {
        EXPECT_TRUE(sim::frameTime(uint32_t(n), &t)) << "the camera sent no frame " << n;
    }
    return t;
}

// The frame the camera numbered `n` began its exposure after `changedMs`
// (platform clock) and lasted `exposureMs`, to the exposure step of its
// sensor: a long exposure counts whole frame periods, as long as the short
// exposure's frame `shortMs` at most.
void expectExposedAfter(int64_t n, double changedMs, double exposureMs, double shortMs) {
    ASSERT_GE(n, 0) << NO_MATCH;
    sim::FrameTime t;
    ASSERT_TRUE(sim::frameTime(uint32_t(n), &t)) << "the camera sent no frame " << n;
    EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began " << changedMs - t.startMs
                                    << " ms before the change";
    EXPECT_NEAR(t.lengthMs, exposureMs, std::max({0.02 * exposureMs, 5.0, shortMs}))
        << "frame " << n << ", a short exposure's frame lasted " << shortMs << " ms";
}

TEST_P(RegionTable, NewExposureTimeReachesTheNextFrame) {
    if (!framesRead()) GTEST_SKIP() << "the table does not read this camera's frames";
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t bits = row().depths.back();
    const double scale = std::max({LONGER_SCALE, row().singleClockScale, row().clockScale});
    {
        SCOPED_TRACE("single frames");
        ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
        const Region r = regions(1).back();
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
        Picture p;
        for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        const Region shown = picture(1, r, false);
        const double shortMs = recorded(frameShown(p, bits, 1, shown, false)).lengthMs;

        const double changed = platform::clock::nowMs();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONGER_SINGLE_MS * 1000), 0u);
        platform::clock::setScale(scale);
        const uint32_t begins = exposeSingle();
        EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        const uint32_t read = readSingle(&p);
        platform::clock::setScale(row().clockScale);
        ASSERT_EQ(read, 0u);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, shown));
        expectExposedAfter(frameShown(p, bits, 1, shown, false), changed, LONGER_SINGLE_MS, shortMs);
    }
    if (!offered(CAM_LIVEFRAME)) return;
    SCOPED_TRACE("live frames");
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    const Region r = regions(1, true).back();
    ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    const Region shown = picture(1, r, true);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
    }
    const double shortMs = recorded(frameShown(p, bits, 1, shown, true)).lengthMs;

    const double changed = platform::clock::nowMs();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONGER_LIVE_MS * 1000), 0u);
    platform::clock::setScale(std::max(LONGER_SCALE, row().clockScale));
    const uint32_t read = readLive(&p);
    platform::clock::setScale(row().clockScale);
    ASSERT_EQ(read, 0u);
    ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
    expectExposedAfter(frameShown(p, bits, 1, shown, true), changed, LONGER_LIVE_MS, shortMs);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A focusing window moved down 4 rows at a time while live video runs, at
// each bin mode of the row: every frame after a move shows the new rows.
TEST_P(RegionTable, RegionMovedWhileLiveRunsShowsOnlyItsNewRows) {
    if (!framesRead() || row().wholePictureOnly) GTEST_SKIP() << "no region of its frames is read here";
    ASSERT_NO_FATAL_FAILURE(open());
    if (!offered(CAM_LIVEFRAME)) GTEST_SKIP() << "no live video";
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE));
    const uint32_t bits = row().depths.front();
    ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    bool started = false;
    for (uint32_t bin : row().bins) {
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        Region r{53, 91, 64, 64};
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        if (!started) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
            started = true;
        }
        ASSERT_NO_FATAL_FAILURE(liveFramesShow(bits, bin, picture(bin, r, true), true));
        for (int move = 1; move <= 4; ++move) {
            r.y += 4;
            SCOPED_TRACE(testing::Message() << "moved to row " << r.y);
            ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
            const Region shown = picture(bin, r, true);
            Picture p;
            ASSERT_EQ(readLive(&p), 0u);
            ASSERT_NO_FATAL_FAILURE(expectShape(p, bits, shown));
            if (frameShown(p, bits, bin, shown, true) >= 0) continue;
            // Which earlier place the frame shows, if any.
            Region earlier = r;
            for (int back = 1; back <= move; ++back) {
                earlier.y -= 4;
                if (frameShown(p, bits, bin, picture(bin, earlier, true), true) >= 0) {
                    ADD_FAILURE() << "a frame of the rows " << back << " move(s) before";
                    break;
                }
                if (back == move) ADD_FAILURE() << NO_MATCH;
            }
        }
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The largest bin mode the camera offers, then 1 x 1 and the whole image
// GetZORVEXChipInfo reports: the single frame is the whole image, whether a
// frame was taken at the bin mode or not.
TEST_P(RegionTable, UnbinnedAfterABinModeGivesTheWholeImage) {
    if (row().noFrameSource || row().frames == Frames::Generic) {
        GTEST_SKIP() << "the camera sends no frames of the settings it is given";
    }
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    platform::clock::setScale(row().clockScale);
    uint32_t binned = 0;
    for (uint32_t n = 4; n >= 2 && binned == 0; --n) {
        if (offered(CAM_BIN1X1MODE + n - 1)) binned = n;
    }
    if (binned == 0) GTEST_SKIP() << "1 x 1 only";
    const Readings image = readings();
    for (bool framed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "after bin " << binned << (framed ? " and a frame" : ""));
        ASSERT_EQ(SetZORVEXBinMode(h, binned, binned), 0u);
        Picture p;
        if (framed) {
            ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        }
        ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, image.width, image.height), 0u);
        ASSERT_NO_FATAL_FAILURE(singleFrame(&p));
        ASSERT_NO_FATAL_FAILURE(expectWholeImage(p, false));
    }
}

}  // namespace

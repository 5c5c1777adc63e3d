// A camera of the all-types table whose transfers a case makes fail: the
// small region it reads (the image's far corner), and the camera's record
// of the frame a picture shows, by which the exposure a frame carries is
// judged.
#pragma once

#include <algorithm>

#include "tests/alltypes/RegionTable.h"

namespace {

constexpr int FAIL_ALWAYS = 1 << 30;
// The camera's frames last whole lines of its sensor.
constexpr double EXPOSURE_TOLERANCE = 0.02, LINES_MS = 0.6;
// The filter wheel's reply, whose failures while it moves are expected.
constexpr uint8_t WHEEL_REPLY_REQUEST = 0xC3;
constexpr uint8_t FAILED_READ_UNTOUCHED = 0xA5;

class FailingCamera : public RegionTable {
protected:
    uint32_t bits() const {
        return std::find(row().depths.begin(), row().depths.end(), 8u) != row().depths.end() ? 8 : row().depths[0];
    }
    // A small region of the image the camera reads quickly: its far corner.
    Region corner(bool live) const {
        const uint32_t w = imageWidth(live), hgt = imageHeight(live);
        return {w - 37, hgt - 23, 37, 23};
    }

    // Opened in the stream mode, reading the corner at the exposure.
    void setUpCorner(bool live, double exposureUs) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(enterMode(live ? ZORVEX_STREAM_LIVE : ZORVEX_STREAM_SINGLE));
        region = corner(live);
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
    }

    // The camera's record of the frame the picture shows.
    void frameOf(const Picture& p, bool live, sim::FrameTime* t) {
        const int64_t n = frameShown(p, bits(), 1, picture(1, region, live), live);
        ASSERT_GE(n, 0) << NO_MATCH;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), t)) << "the camera sent no frame " << n;
    }

    // The camera's record of the next frame delivered (live: the second,
    // the first may have begun before what came last; single: of an
    // exposure started here, or `started` already).
    void nextFrame(bool live, sim::FrameTime* t, bool started = false) {
        Picture p;
        if (live) {
            for (int i = 0; i < 2; ++i) ASSERT_EQ(readLive(&p), 0u);
        } else if (started) {
            ASSERT_EQ(readSingle(&p), 0u);
        } else {
            ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        }
        ASSERT_NO_FATAL_FAILURE(frameOf(p, live, t));
    }

    // A single read into the frame buffer, marked beforehand (its first MiB:
    // a frame read lands at its start): the read's answer, and whether it
    // left the buffer as it was.
    bool readLeavesBuffer(uint32_t* answer) {
        uint8_t* buffer = frameBuffer();
        const size_t length = std::min<size_t>(frameBufferSize(), size_t(1) << 20);
        std::fill(buffer, buffer + length, FAILED_READ_UNTOUCHED);
        Picture p;
        *answer = readSingle(&p);
        return std::count(buffer, buffer + length, FAILED_READ_UNTOUCHED) == std::ptrdiff_t(length);
    }

    static void expectExposedFor(const sim::FrameTime& t, double us) {
        const double ms = us / 1000;
        EXPECT_NEAR(t.exposedMs, ms, EXPOSURE_TOLERANCE * ms + LINES_MS)
            << "frame " << t.frame << " exposed " << t.exposedMs << " ms, " << ms << " ms set";
    }

    void expectExposed(bool live, double us, const char* what, bool started = false) {
        SCOPED_TRACE(what);
        sim::FrameTime t;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, &t, started));
        expectExposedFor(t, us);
    }

    // Control transfers that failed since the log was cleared, of one
    // request code (or any but the wheel's replies), at or after `fromMs` on
    // the library's clock and up to `toMs`.
    size_t failedControls(int request = sim::FaultPlan::kAny, double fromMs = 0, double toMs = 1e300) const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            const bool counted = request == sim::FaultPlan::kAny ? e.request != WHEEL_REPLY_REQUEST
                                                                  : e.request == request;
            if (e.status != 0 && counted && e.timeMs >= fromMs && e.timeMs <= toMs) ++n;
        }
        return n;
    }

    Region region{};
};

}  // namespace

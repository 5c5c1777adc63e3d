// Every type through the C API: the pace of single frames, by the simulated
// camera's record of the frames it sent. With no change since the last
// frame, the frame delivered is the first the camera began after the
// exposure start (or one it was exposing then): none it began after the
// start is passed over, but for a frame the class itself drops at every
// exposure. After a change the frames the camera began up to the one
// delivered are no more than those the class drops after a change and that
// one. A frame whose exposure had ended before the start answered was in
// flight: it never counts.
#include "sim/camera/FrameTimes.h"
#include "tests/alltypes/RegionTable.h"

namespace {

// Longer than a start takes to answer, so that the camera's first frame
// after it is still exposed when it has answered (a start that a starved
// test stretches only lets more frames pass for in flight).
constexpr double PACE_EXPOSURE_US = 100000;
// Frames looked at before the one delivered: more than any class drops.
constexpr uint32_t PACE_LOOK_BACK = 4;

// Frames a class drops of its single frames: at every exposure (the K96
// sensors and the DDR cooled bases raise a change flag at each start), and
// after a change of gain (else offset, else exposure) through the change
// flags, as many as the class's frames to drop after a change.
struct PaceDrops {
    uint32_t everyExposure, afterChange;
};

PaceDrops paceDrops(uint32_t type) {
    switch (type) {
        case 4025: case 4026: case 4076:  // the K96 sensor base
        case 4023: case 4028: case 4029:  // the DDR cooled bases' stream
            return {1, 1};
        case 4001: case 4002: case 4004: case 4005:  // the sensor bases
        case 4007: case 4008: case 4013: case 4019:
        case 4043: case 4053:  // the full-frame bases
        case 4048: case 4051:  // the mirrored sensors
        case 3015:
            return {0, 1};
        case 3011: case 3014:
            return {0, 2};
        default:
            return {0, 0};
    }
}

class SingleFramePace : public RegionTable {
protected:
    // The gain, else the offset, else the exposure set to another value of
    // its range.
    uint32_t changeAFrameControl() {
        for (uint32_t control : {uint32_t(CONTROL_GAIN), uint32_t(CONTROL_OFFSET)}) {
            double min = 0, max = 0, step = 0;
            if (!offered(control) || GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0 || !(min < max)) {
                continue;
            }
            return SetZORVEXParam(h, control, GetZORVEXParam(h, control) == max ? min : max);
        }
        return SetZORVEXParam(h, CONTROL_EXPOSETIME, 2 * PACE_EXPOSURE_US);
    }

    // One single frame of region `shown`, exposed and read: the camera's
    // number of the frame delivered, and the frames it began after the start
    // was asked for, up to and including that one, that were still exposed
    // when the start answered (the records of one shot count once).
    void exposeAndCount(uint32_t bits, const Region& shown, int64_t* delivered, uint32_t* fresh) {
        platform::clock::setScale(row().singleClockScale != 1 ? row().singleClockScale : row().clockScale);
        const double askedMs = platform::clock::nowMs();
        const uint32_t begins = exposeSingle();
        const double answeredMs = platform::clock::nowMs();
        Picture p;
        const uint32_t read = readSingle(&p);
        platform::clock::setScale(row().clockScale);
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        ASSERT_EQ(read, 0u);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, shown));
        const int64_t n = frameShown(p, bits, 1, shown, false);
        ASSERT_GE(n, 0) << NO_MATCH;
        *delivered = n;
        *fresh = 0;
        double shot = -1;
        for (uint32_t back = 0; back <= PACE_LOOK_BACK && back <= uint64_t(n); ++back) {
            sim::FrameTime t;
            if (!sim::frameTime(uint32_t(n - back), &t)) continue;  // one the camera never sent
            if (t.startMs < askedMs) break;
            if (t.startMs + t.lengthMs > answeredMs && t.startMs != shot) ++*fresh;
            shot = t.startMs;
        }
    }
};

TEST_P(SingleFramePace, NoFreshFramePassedOverAndAChangeDropsOnlyItsFrames) {
    if (!framesRead() || !row().singleFrames) GTEST_SKIP() << "the table does not read this camera's single frames";
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t bits = row().depths.front();
    const Region r = row().wholePictureOnly ? Region{0, 0, row().width, row().height} : Region{7, 5, 33, 21};
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, PACE_EXPOSURE_US), 0u);
    const Region shown = picture(1, r, false);
    const PaceDrops drops = paceDrops(row().type);
    int64_t n = -1;
    uint32_t fresh = 0;
    // The first frame follows the set-up's changes.
    ASSERT_NO_FATAL_FAILURE(exposeAndCount(bits, shown, &n, &fresh));
    {
        SCOPED_TRACE("no change since the last frame");
        ASSERT_NO_FATAL_FAILURE(exposeAndCount(bits, shown, &n, &fresh));
        EXPECT_LE(fresh, drops.everyExposure + 1) << "frame " << n << " delivered";
    }
    SCOPED_TRACE("a change");
    const double changedMs = platform::clock::nowMs();
    ASSERT_EQ(changeAFrameControl(), 0u);
    ASSERT_NO_FATAL_FAILURE(exposeAndCount(bits, shown, &n, &fresh));
    EXPECT_LE(fresh, drops.afterChange + 1) << "frame " << n << " delivered";
    sim::FrameTime t;
    ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
    EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began before the change";
}

INSTANTIATE_TEST_SUITE_P(Types, SingleFramePace, ::testing::ValuesIn(TYPES), tableRowName);

}  // namespace

// Long single exposures with the default time-out, one model of each
// streaming family: the exposure change makes the first good frame a
// discarded one, so the delivered frame ends a whole exposure later; and a
// camera that never delivers still ends at the limit.
#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

// The clock's speed-up: a 300 s frame lasts 15 s, the 60 s time-out 3 s,
// which leaves a loaded host the time to move a whole sensor's frame.
constexpr double SCALE = 20;
constexpr double DEFAULT_TIMEOUT_MS = 60000;

const Model MODELS[] = {
    {"K28", 4001, "ZRVG3K28M-"}, {"K80", 4007, "ZRVG3K80C-"}, {"K11", 4013, "ZRVG3K11C-"},
    {"K25", 4019, "ZRVG3K25C-"}, {"K96", 4025, "ZRVG3K96C-"},
};

class LongExposure : public SensorCapture, public ::testing::WithParamInterface<Model> {
protected:
    // Open with the shortest line and a small region, single-frame mode;
    // one frame read at the real frame rate, so that the stream runs; then
    // the clock sped up.
    void openStreaming() {
        ASSERT_NO_FATAL_FAILURE(openCamera(GetParam().type, GetParam().prefix));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {300, 200, 32, 16}));
        ASSERT_NE(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u) << "the stream runs";
        platform::clock::setScale(SCALE);
    }

    // Sets the exposure (a setting change: one frame is discarded) and
    // takes one single frame; answers the platform milliseconds it took.
    double expose(double seconds, Picture* p, uint32_t* result) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, seconds * 1e6), 0u);
        const double start = platform::clock::nowMs();
        EXPECT_NE(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
        *result = readSingle(p);
        return platform::clock::nowMs() - start;
    }
};

// From a running stream, each exposure longer than the one before. A frame
// of the earlier exposure would come well before 90 % of the new one.
TEST_P(LongExposure, DeliversWithTheDefaultTimeOut) {
    ASSERT_NO_FATAL_FAILURE(openStreaming());
    Picture p;
    for (double seconds : {30.0, 300.0}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        uint32_t result = ZORVEX_ERROR;
        const double tookMs = expose(seconds, &p, &result);
        ASSERT_EQ(result, 0u) << "after " << tookMs << " ms";
        EXPECT_EQ(p.width, 32u);
        EXPECT_EQ(p.height, 16u);
        EXPECT_GT(tookMs, 0.9 * seconds * 1000) << "a frame of this exposure";
    }
}

// Every transfer fails from the exposure on (the ones queued before it
// have failed too): the read ends at the exposure's end plus the time-out,
// not an exposure later.
TEST_P(LongExposure, CameraThatNeverDeliversEndsAtTheLimit) {
    ASSERT_NO_FATAL_FAILURE(openStreaming());
    device->log().clear();
    device->faults().failBulk(0x81, 1 << 30);
    ASSERT_TRUE(test::waitFor([&] {
        size_t failed = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkIn)) failed += e.status != 0;
        return failed >= 16;
    }, test::CAMERA_PATIENCE_MS)) << "the transfers queued before the fault have ended";
    constexpr double SECONDS = 120;
    // The default's value set, so that the fixture reads with it unstretched.
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, DEFAULT_TIMEOUT_MS), 0u);
    Picture p;
    uint32_t result = 0;
    const double tookMs = expose(SECONDS, &p, &result);
    EXPECT_EQ(result, ZORVEX_ERROR);
    EXPECT_GE(tookMs, SECONDS * 1000 + DEFAULT_TIMEOUT_MS);
    EXPECT_LT(tookMs, 2 * SECONDS * 1000 + DEFAULT_TIMEOUT_MS);
    device->faults().clear();
}

INSTANTIATE_TEST_SUITE_P(Families, LongExposure, ::testing::ValuesIn(MODELS), modelName);

}  // namespace

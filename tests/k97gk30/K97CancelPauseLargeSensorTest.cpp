// The pause the 5544 x 3684 cameras make after a cancel (1 s, 2 s with
// readout, 2 s after a voided exposure) delays the next start alone: the
// cancel returns once its read is out, and a setter made while the next
// start waits answers at once. The camera still gets its whole pause before
// the start sends it anything.
#include <atomic>
#include <thread>

#include "K97Fixture.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

// An exposure the read waits out itself (from 3 s): a change or cancel
// meanwhile ends it before any frame is in the camera's memory.
constexpr double WAITED_US = 4000000;
constexpr double SHORT_US = 1000;
constexpr double READOUT_PAUSE_MS = 2000, PAUSE_MS = 1000;
// Library milliseconds into the next start's wait at which the setter comes.
constexpr double SETTER_AFTER_MS = 200;
// The library clock counts whole milliseconds.
constexpr double TICK_MS = 1;

class K97CancelPauseLargeSensorThreaded : public K97Test, public ::testing::WithParamInterface<uint32_t> {
protected:
    void openForShots() {
        ASSERT_NO_FATAL_FAILURE(openIn(GetParam(), ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 200, 64, 40}));
        // The bounds below leave the shorter pause as room.
        platform::clock::setScale(test::scaleKeeping(PAUSE_MS));
    }

    // The gain at the other end of its range.
    double otherGain() const {
        double min = 0, max = 0, step = 0;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        return GetZORVEXParam(h, CONTROL_GAIN) == max ? min : max;
    }

    // When a start began to program the camera: the first write of sensor
    // register 0 since the log was cleared, which no setter writes; 0 for
    // none.
    double startedMs() const {
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.index == GATE) return e.timeMs;
        }
        return 0;
    }

    // The time of the last write of the gain's low byte since the log was
    // cleared; 0 for none.
    double gainWrittenMs() const {
        double at = 0;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.index == 9) at = e.timeMs;
        }
        return at;
    }
};

// Each cancel ends the waiting read and returns before its pause is over; a
// setter meanwhile answers at once; the next start programs the camera once
// the pause has passed, and its frame is delivered.
TEST_P(K97CancelPauseLargeSensorThreaded, ACancelReturnsAndTheNextStartWaitsOutItsPause) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    struct Cancel {
        const char* name;
        uint32_t (*call)(zorvex_handle*);
        double pauseMs;
    };
    const Cancel cancels[] = {{"CancelZORVEXExposingAndReadout", CancelZORVEXExposingAndReadout, READOUT_PAUSE_MS},
                              {"CancelZORVEXExposing", CancelZORVEXExposing, PAUSE_MS}};
    for (const Cancel& c : cancels) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, WAITED_US), 0u);
        ASSERT_EQ(exposeSingle(), 0u);
        std::atomic<uint32_t> read{0};
        std::thread capture([&] {
            test::Picture p;
            read = readSingle(&p);
        });
        const bool waiting =
            test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
        const double cancelled = platform::clock::nowMs();
        c.call(h);
        const double returned = platform::clock::nowMs();
        capture.join();
        ASSERT_TRUE(waiting) << "the read never began";
        EXPECT_EQ(read.load(), ZORVEX_ERROR);
        EXPECT_LT(returned - cancelled, c.pauseMs) << "the cancel waited for the camera's pause";

        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
        EXPECT_LT(platform::clock::nowMs() - cancelled, c.pauseMs) << "the setter waited for the camera's pause";
        ASSERT_EQ(exposeSingle(), 0u);
        const double started = startedMs();
        ASSERT_GT(started, 0) << "the start sent nothing";
        EXPECT_GE(started, cancelled + c.pauseMs - TICK_MS) << "the start came within the camera's pause";
        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_GE(expectSensor(p, 1, 100, 200), 0);
    }
}

// A capture loop exposes again the moment a change voided its read; the
// start waits out the pause that the void's cancel began. A gain set while
// it waits reaches the camera before the start programs it and answers
// within the pause, so the exposure that start begins is of that gain and
// delivers.
TEST_P(K97CancelPauseLargeSensorThreaded, ASetterBesideACaptureLoopWaitsForNoPause) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, WAITED_US), 0u);
    std::atomic<int> starts{0};
    std::atomic<uint32_t> begun[2] = {{ZORVEX_ERROR}, {ZORVEX_ERROR}};
    std::atomic<uint32_t> read[2] = {{0}, {ZORVEX_ERROR}};
    std::thread capture([&] {
        for (int i = 0; i < 2; ++i) {
            ++starts;
            begun[i] = exposeSingle();
            test::Picture p;
            read[i] = readSingle(&p);
            if (i == 0) {
                EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
            }
        }
    });
    const bool waiting = test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
    const double voided = platform::clock::nowMs();
    const uint32_t changed = SetZORVEXParam(h, CONTROL_GAIN, otherGain());
    const bool again = test::waitFor([&] { return starts.load() == 2; }, test::CAMERA_PATIENCE_MS);
    test::waitFor([] { return false; }, SETTER_AFTER_MS);
    device->log().clear();
    const uint32_t set = SetZORVEXParam(h, CONTROL_GAIN, otherGain());
    const double answered = platform::clock::nowMs();
    capture.join();
    ASSERT_TRUE(waiting) << "the read never began";
    ASSERT_TRUE(again) << "the loop did not expose again";
    ASSERT_EQ(changed, 0u);
    ASSERT_EQ(set, 0u);
    EXPECT_EQ(begun[0].load(), 0u);
    EXPECT_EQ(read[0].load(), ZORVEX_ERROR) << "the change did not void the exposure";
    EXPECT_LT(answered - voided, READOUT_PAUSE_MS) << "the setter waited for the pause of the next start";
    const double gain = gainWrittenMs(), start = startedMs();
    ASSERT_GT(gain, 0) << "the gain was not sent";
    ASSERT_GT(start, 0) << "the start sent nothing";
    EXPECT_LT(gain, start) << "the gain reached the camera after the start";
    EXPECT_GE(start, voided + READOUT_PAUSE_MS - TICK_MS) << "the start came within the camera's pause";
    EXPECT_EQ(begun[1].load(), 0u);
    EXPECT_EQ(read[1].load(), 0u) << "the exposure begun after the setter was void";
}

INSTANTIATE_TEST_SUITE_P(Models, K97CancelPauseLargeSensorThreaded, ::testing::Values(MONO, COLOUR));

}  // namespace

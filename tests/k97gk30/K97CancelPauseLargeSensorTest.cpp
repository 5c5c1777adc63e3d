// The pause the 5544 x 3684 cameras make after a cancel (1 s, 2 s with
// readout, 2 s after a voided exposure) delays the next start alone: the
// cancel returns once its read is out, and a setter made while the next
// start waits answers at once. The camera still gets its whole pause, by
// its request log's times, before a start or an init sends it anything
// after a cancel that reached it: also after a second cancel, a start that
// queued for the record's lock meanwhile, or one that began inside a pause;
// a cancel that came while a start programmed the camera leaves that start
// made, so the next cancel reaches the camera and begins a pause of its own.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "K97Fixture.h"
#include "tests/support/ThreadState.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

// An exposure the read waits out itself (from 3 s): a change or cancel
// meanwhile ends it before any frame is in the camera's memory.
constexpr double WAITED_US = 4000000;
constexpr double SHORT_US = 1000;
constexpr double READOUT_PAUSE_MS = 2000, PAUSE_MS = 1000;
// The library clock counts whole milliseconds.
constexpr double TICK_MS = 1;
// Cases that bound nothing from above run the clock fast.
constexpr double LOWER_BOUNDS_SCALE = 10;
// An exposure whose armed shot the colour model's start waits for long
// enough for a cancel to come meanwhile; rounds to make one come so.
constexpr double PROGRAMMING_US = 20000000;
constexpr int CANCEL_ROUNDS = 5;
// A second cancel, this far into the first one's pause.
constexpr DWORD SECOND_CANCEL_AFTER_MS = 600;

struct Cancel {
    const char* name;
    uint32_t (*call)(zorvex_handle*);
    double pauseMs;
};
const Cancel CANCELS[] = {{"CancelZORVEXExposingAndReadout", CancelZORVEXExposingAndReadout, READOUT_PAUSE_MS},
                          {"CancelZORVEXExposing", CancelZORVEXExposing, PAUSE_MS}};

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

    // The log's length: what the camera takes from now on is after it.
    size_t logged() const { return device->log().entries().size(); }

    // The sensor and FPGA writes the camera took from the log's entry `from`
    // to `to`.
    std::vector<sim::LogEntry> writesBetween(size_t from, size_t to = SIZE_MAX) const {
        std::vector<sim::LogEntry> out;
        const std::vector<sim::LogEntry> all = device->log().entries();
        for (size_t i = from; i < all.size() && i < to; ++i) {
            const sim::LogEntry& e = all[i];
            if (e.kind == sim::LogEntry::Kind::Control && (e.request == SENSOR_WRITE || e.request == FPGA_WRITE)) {
                out.push_back(e);
            }
        }
        return out;
    }

    // When the camera was first programmed from the log's entry `from` on;
    // 0 for never.
    double programmedMs(size_t from) const {
        const std::vector<sim::LogEntry> w = writesBetween(from);
        return w.empty() ? 0 : w.front().timeMs;
    }

    // That `who`, which sent the camera what it logged from entry `from`
    // on, programmed it a whole pause of `pauseMs` after the cancel made at
    // `cancelledMs`.
    void expectWholePause(const char* who, size_t from, double cancelledMs, double pauseMs) const {
        const double programmed = programmedMs(from);
        ASSERT_GT(programmed, 0) << who << " sent nothing";
        EXPECT_GE(programmed, cancelledMs + pauseMs - TICK_MS)
            << who << " programmed the camera " << std::lround(programmed - cancelledMs)
            << " ms after the cancel, within its pause";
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
    for (const Cancel& c : CANCELS) {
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
// it waits (asleep, with the pause running) reaches the camera before the
// start programs it and answers within the pause, so the exposure that
// start begins is of that gain and delivers.
TEST_P(K97CancelPauseLargeSensorThreaded, ASetterBesideACaptureLoopWaitsForNoPause) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, WAITED_US), 0u);
    std::atomic<int> starts{0};
    std::atomic<uint32_t> begun[2] = {{ZORVEX_ERROR}, {ZORVEX_ERROR}};
    std::atomic<uint32_t> read[2] = {{0}, {ZORVEX_ERROR}};
    std::atomic<pid_t> loopThread{0};
    std::thread capture([&] {
        loopThread = test::threadId();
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
    // The loop's next start waits out the pause: it sleeps while the pause
    // runs and the camera has had nothing from it.
    const bool again = test::waitAsleep(
        loopThread, [&] { return starts.load() == 2 && camera().StartPauseLeftMs() != 0; },
        [&] { return begun[1].load() != ZORVEX_ERROR; }, test::CAMERA_PATIENCE_MS);
    const bool pausing = camera().StartPauseLeftMs() != 0;
    device->log().clear();
    const uint32_t set = SetZORVEXParam(h, CONTROL_GAIN, otherGain());
    const double answered = platform::clock::nowMs();
    capture.join();
    ASSERT_TRUE(waiting) << "the read never began";
    ASSERT_TRUE(again && pausing) << "the loop's next start did not wait out the pause";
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

// A second cancel 600 ms into the pause, with nothing started since the
// first: if it sends the camera anything, the next start comes a whole pause
// after that too; in any case a whole pause after the first cancel.
TEST_P(K97CancelPauseLargeSensorThreaded, ASecondCancelLeavesTheCameraItsWholePause) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    platform::clock::setScale(LOWER_BOUNDS_SCALE);
    for (const Cancel& first : CANCELS) {
        SCOPED_TRACE(first.name);
        ASSERT_EQ(exposeSingle(), 0u);
        const double firstAt = platform::clock::nowMs();
        first.call(h);
        Sleep(SECOND_CANCEL_AFTER_MS);
        const size_t secondFrom = logged();
        EXPECT_EQ(CancelZORVEXExposing(h), 0u);
        const size_t startFrom = logged();
        ASSERT_EQ(exposeSingle(), 0u);
        ASSERT_NO_FATAL_FAILURE(expectWholePause("the start", startFrom, firstAt, first.pauseMs));
        const double started = programmedMs(startFrom);
        for (const sim::LogEntry& e : writesBetween(secondFrom, startFrom)) {
            EXPECT_GE(started, e.timeMs + PAUSE_MS - TICK_MS)
                << "the second cancel sent " << sim::describe(e) << "; the start came "
                << std::lround(started - e.timeMs) << " ms after it";
        }
    }
}

// InitZORVEX programs the camera too: after a cancel, a whole pause later.
TEST_P(K97CancelPauseLargeSensorThreaded, InitWaitsOutThePause) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    platform::clock::setScale(LOWER_BOUNDS_SCALE);
    ASSERT_EQ(exposeSingle(), 0u);
    const double cancelled = platform::clock::nowMs();
    EXPECT_EQ(CancelZORVEXExposing(h), 0u);
    const size_t from = logged();
    ASSERT_EQ(InitZORVEX(h), 0u);
    expectWholePause("the init", from, cancelled, PAUSE_MS);
}

// A start waits for one of the record's locks (held here, as by a call
// under way) when a cancel comes:
// - queued for the stream lock, before its second look at the pause: it
//   looks again once it holds the lock, and waits out that cancel's pause;
// - holding it and waiting for the settings lock, past its looks: it
//   programs the camera inside the pause (on a clock slow enough for it to
//   begin there on a loaded machine).
// Either way a cancel after that start reaches the camera, and the next
// start waits out its whole pause.
TEST_P(K97CancelPauseLargeSensorThreaded, ACancelWhileAStartWaitsForALock) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    const auto queuedForStream = [] { return record().streamwaiters.load() == 1; };
    const auto holdsStream = [] {
        if (record().streamwaiters.load() != 0) return false;
        if (!record().streamlock.try_lock()) return true;
        record().streamlock.unlock();
        return false;
    };
    struct Held {
        const char* name;
        TurnLock& lock;
        std::function<bool()> where;
        bool looksAgain;
        double scale;
    };
    const Held rows[] = {{"queued for the stream lock", record().streamlock, queuedForStream, true, LOWER_BOUNDS_SCALE},
                         {"waiting for the settings lock", record().settingslock, holdsStream, false, 1}};
    for (const Held& row : rows) {
        SCOPED_TRACE(row.name);
        platform::clock::setScale(row.scale);
        ASSERT_EQ(exposeSingle(), 0u);
        row.lock.lock();
        std::atomic<pid_t> startThread{0};
        std::atomic<bool> done{false};
        std::atomic<uint32_t> begun{ZORVEX_ERROR};
        std::thread start([&] {
            startThread = test::threadId();
            begun = exposeSingle();
            done = true;
        });
        const bool waits = test::waitAsleep(startThread, row.where, [&] { return done.load(); },
                                            test::CAMERA_PATIENCE_MS);
        const double firstAt = platform::clock::nowMs();
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        const size_t heldFrom = logged();
        row.lock.unlock();
        start.join();
        ASSERT_TRUE(waits) << "the start did not wait for the lock";
        ASSERT_EQ(begun.load(), 0u);
        if (row.looksAgain) {
            ASSERT_NO_FATAL_FAILURE(expectWholePause("the start", heldFrom, firstAt, READOUT_PAUSE_MS));
        } else {
            const double inside = programmedMs(heldFrom);
            ASSERT_GT(inside, 0) << "the start sent nothing";
            ASSERT_LT(inside, firstAt + READOUT_PAUSE_MS) << "the start did not begin inside the pause";
        }

        const double secondAt = platform::clock::nowMs();
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        const size_t from = logged();
        ASSERT_EQ(exposeSingle(), 0u);
        ASSERT_NO_FATAL_FAILURE(expectWholePause("the start after that one", from, secondAt, READOUT_PAUSE_MS));
    }
}

// A cancel while a start programs the camera (arming the shot, or the
// colour model's wait for the armed shot's first frame): what the start
// sends after it reaches the camera, so the start counts as made: the next
// cancel sends its gate write, and the next start comes a whole pause after
// that one. A cancel that came once the start was done (a starved host) is
// made again.
TEST_P(K97CancelPauseLargeSensorThreaded, ACancelWhileAStartProgramsLeavesItMade) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    platform::clock::setScale(1);  // the mono model arms its shot in about 200 ms
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, PROGRAMMING_US), 0u);
    bool programmedAfter = false;
    for (int round = 0; round < CANCEL_ROUNDS && !programmedAfter; ++round) {
        const size_t startFrom = logged();
        std::thread start([&] { exposeSingle(); });
        const bool began = test::waitFor([&] { return !writesBetween(startFrom).empty(); }, test::CAMERA_PATIENCE_MS);
        const size_t cancelFrom = logged();
        EXPECT_EQ(CancelZORVEXExposing(h), 0u);
        start.join();
        ASSERT_TRUE(began) << "the start sent nothing";
        const std::vector<sim::LogEntry> since = writesBetween(cancelFrom);
        const auto gate = std::find_if(since.begin(), since.end(), [](const sim::LogEntry& e) {
            return e.request == SENSOR_WRITE && e.index == GATE;
        });
        ASSERT_NE(gate, since.end()) << "the cancel sent nothing";
        programmedAfter = gate + 1 != since.end();
    }
    ASSERT_TRUE(programmedAfter) << "no cancel came before the start's last write";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);  // the last start waits for no long shot

    const size_t secondFrom = logged();
    const double secondAt = platform::clock::nowMs();
    EXPECT_EQ(CancelZORVEXExposing(h), 0u);
    const size_t startFrom = logged();
    EXPECT_FALSE(writesBetween(secondFrom, startFrom).empty())
        << "the second cancel sent nothing: the start before it was taken as never made";
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_NO_FATAL_FAILURE(expectWholePause("the start", startFrom, secondAt, PAUSE_MS));
}

INSTANTIATE_TEST_SUITE_P(Models, K97CancelPauseLargeSensorThreaded, ::testing::Values(MONO, COLOUR));

}  // namespace

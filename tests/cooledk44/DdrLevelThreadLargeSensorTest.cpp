// The DDR-level thread of the 4041 camera: started by a single exposure,
// it reads the DDR fill level every 30 ms into CONTROL_DDRBUFFERCAP, goes
// on after the frame was read, and ends on a stop, cancel or close, each of
// which waits for it no longer than about one poll.
#include "K44Fixture.h"
#include "tests/support/Wait.h"

namespace {

using namespace k44test;

constexpr double POLL_MS = 30;
constexpr double LEVEL_PATIENCE_MS = 60000;

class K44DdrLevelThreadedLargeSensor : public K44Test {
protected:
    void SetUp() override {
        K44Test::SetUp();
        ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 100, 100}));
    }

    // The level polls (0xBC, index 4) so far, by time.
    std::vector<double> pollTimes() const {
        std::vector<double> times;
        for (const sim::LogEntry& e : controls(DDR_LEVEL)) {
            if (e.index == 4) times.push_back(e.timeMs);
        }
        return times;
    }

    bool threadRuns() const { return record().expThreadRunning.load() == 1; }
};

TEST_F(K44DdrLevelThreadedLargeSensor, LevelReadEvery30MsUntilClose) {
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 300000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_TRUE(threadRuns());
    ASSERT_TRUE(test::waitFor([&] { return simcam->ddrLevel() > 0; }, LEVEL_PATIENCE_MS));
    const double level = simcam->ddrLevel();
    ASSERT_TRUE(test::waitFor([&] { return GetZORVEXParam(h, CONTROL_DDRBUFFERCAP) == level; }, LEVEL_PATIENCE_MS));
    const std::vector<double> before = pollTimes();
    ASSERT_GE(before.size(), 2u);
    for (size_t i = 1; i < before.size(); ++i) EXPECT_GE(before[i] - before[i - 1], POLL_MS - 0.5) << "poll " << i;

    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    expectSensor(p, 1, 0, 0);
    const size_t afterRead = pollTimes().size();
    ASSERT_TRUE(test::waitFor([&] { return pollTimes().size() > afterRead + 1; }, LEVEL_PATIENCE_MS)) << "polls go on";

    EXPECT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_FALSE(threadRuns());
    const size_t atClose = pollTimes().size();
    Sleep(static_cast<DWORD>(3 * POLL_MS));
    EXPECT_EQ(pollTimes().size(), atClose);
}

// A thread that begins with flagquit already set was asked to stop before
// it started: it ends at once, polls nothing and frees its running flag, so
// the next exposure starts a thread of its own.
TEST_F(K44DdrLevelThreadedLargeSensor, ThreadAskedToQuitBeforeItsStartEndsAtOnce) {
    camera().flagquit = 1;
    camera().ThreadCountExposureTimeStart(record().handle.load());
    ASSERT_TRUE(test::waitFor([&] { return !threadRuns(); }, LEVEL_PATIENCE_MS));
    Sleep(static_cast<DWORD>(3 * POLL_MS));
    EXPECT_TRUE(pollTimes().empty());

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 300000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_TRUE(threadRuns());
    ASSERT_TRUE(test::waitFor([&] { return !pollTimes().empty(); }, LEVEL_PATIENCE_MS));
    EXPECT_EQ(log.count("ThreadCountExposureTimeStart|\n Thread created successfully"), 2u);
}

// A later start finds the thread running and starts no second one; the
// camera is closed and released in the middle of an exposure.
TEST_F(K44DdrLevelThreadedLargeSensor, OneThreadForManyStartsAndCloseMidExposure) {
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000000), 0u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(log.count("ThreadCountExposureTimeStart|\n Thread created successfully"), 1u);
    ASSERT_TRUE(test::waitFor([&] { return pollTimes().size() >= 2; }, LEVEL_PATIENCE_MS));
    EXPECT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_FALSE(threadRuns());
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
}

// A poll the camera never answers keeps the thread past the cancel's
// deadline: the cancel answers a failure after about a second instead of
// waiting; the thread ends once the request times out.
TEST_F(K44DdrLevelThreadedLargeSensor, CancelWaitsOnePollAndASecond) {
    const double scale = test::scaleKeeping(5000 - 1000);
    platform::clock::setScale(scale);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 2000000), 0u);
    device->faults().holdControl(DDR_LEVEL);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Sleep(static_cast<DWORD>(3 * POLL_MS));  // the first poll is held
    // The bound below leaves 4 s past the second: at the real rate, so that
    // a starved process keeps it.
    platform::clock::setScale(1);
    const double start = platform::clock::nowMs();
    void* handle = record().handle.load();
    EXPECT_EQ(camera().CancelExposing(handle), ZORVEX_ERROR);  // the export answers 0 whatever
    const double waited = platform::clock::nowMs() - start;
    platform::clock::setScale(scale);
    EXPECT_GE(waited, 1000.0);
    EXPECT_LT(waited, 5000.0);
    EXPECT_TRUE(log.contains("did not end in"));
    ASSERT_TRUE(test::waitFor([&] { return !threadRuns(); }, LEVEL_PATIENCE_MS));
    EXPECT_EQ(camera().CancelExposing(handle), 0u);
}

}  // namespace

// The exposure-time thread of the large cooled cameras, from the camera's
// request log on a sped-up clock: the low-dark-current switch (sensor
// register 414 := 4, FPGA 49 := 0) about W after the start of an exposure
// above 10 s, the reverse (FPGA 49 := 1, 414 := 0) 5 s before its end or
// at a cancel, one thread per record. The camera is opened, not
// initialised, so no frame buffers are made.
#include <thread>

#include "LargeCooledFixture.h"
#include "tests/support/StallWatch.h"

namespace {

using namespace largecooled;

constexpr uint16_t DARK_REGISTER = 414;

using Write = DarkSwitch;

class CooledExposureThreaded : public test::CameraApiFixture {
protected:
    std::vector<Write> switches() const { return darkSwitches(*device, DARK_REGISTER); }
    bool threadRunning() const { return record().expThreadRunning.load() == 1; }
    void start(double seconds) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, seconds * 1e6), 0u);
        device->log().clear();
        t0 = platform::clock::nowMs();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    }
    void awaitThreadEnd() { ASSERT_TRUE(test::waitFor([&] { return !threadRunning(); }, 120000)); }
    double t0 = 0;
};

struct ShortRow {
    const char* name;
    uint32_t type;
    size_t writes;  // reverse switch only (K42) or nothing (TALO)
};

// Exposures of 10 s or less: no switch; the 9600 x 6422 family still sends
// the reverse one.
TEST_F(CooledExposureThreaded, TenSecondsSendsNoSwitch) {
    const ShortRow rows[] = {{"K42M", 4063, 2}, {"TALO mono", 4066, 0}};
    for (const ShortRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.type));
        platform::clock::setScale(100);
        ASSERT_NO_FATAL_FAILURE(start(10));
        ASSERT_NO_FATAL_FAILURE(awaitThreadEnd());
        const std::vector<Write> w = switches();
        ASSERT_EQ(w.size(), row.writes);
        if (row.writes == 2) {
            EXPECT_EQ(w[0].kind, 'F');
            EXPECT_EQ(w[0].value, 1);
            EXPECT_EQ(w[1].kind, 'S');
            EXPECT_EQ(w[1].value, 0);
        }
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        sim::SimBus::instance().unplugAll();
    }
}

TEST_F(CooledExposureThreaded, FifteenSecondsLongExposure) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(4063));
    // Never early; late by at most this much platform time and the longest
    // pause the host made meanwhile. The other family's wait (1 s) is
    // early, a reverse timed from the start (8 s after the switch) too, one
    // at the exposure's end (13 s) late.
    constexpr double LATE_MS = 2000;
    platform::clock::setScale(test::scaleKeeping(LATE_MS, test::STARVED_SANITIZED_REAL_MS));
    const test::StallWatch stalls;
    ASSERT_NO_FATAL_FAILURE(start(15));
    ASSERT_NO_FATAL_FAILURE(awaitThreadEnd());
    const double late = LATE_MS + stalls.longestMs();
    const std::vector<Write> w = switches();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ((std::string{w[0].kind, w[1].kind, w[2].kind, w[3].kind}), "SFFS");
    EXPECT_EQ(std::vector<uint16_t>({w[0].value, w[1].value, w[2].value, w[3].value}),
              std::vector<uint16_t>({4, 0, 1, 0}));
    // The switch W = 2 s after the start, the reverse 15 - 5 s after it.
    EXPECT_GE(w[0].ms - t0, 2000 - 1);
    EXPECT_LT(w[0].ms - lastRequestBefore(*device, w[0].ms), 2000 + late);
    EXPECT_GE(w[2].ms - w[1].ms, 10000 - 1);
    EXPECT_LT(w[2].ms - w[1].ms, 10000 + late);
}

// A cancel 3 s into a 60 s exposure ends the poll at once; the cancel
// returns after the thread.
TEST_F(CooledExposureThreaded, CancelSendsTheReverseSwitchAndWaits) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(4063));
    platform::clock::setScale(10);
    ASSERT_NO_FATAL_FAILURE(start(60));
    ASSERT_TRUE(test::waitFor([&] { return switches().size() == 2; }, 60000));
    ASSERT_TRUE(test::waitFor([&] { return platform::clock::nowMs() - t0 >= 3000; }, 60000));
    // Back to real time: the margin below is platform time, which a
    // sanitized, loaded host stretches at a speed-up.
    platform::clock::setScale(1);
    const test::StallWatch stalls;
    const double cancel = platform::clock::nowMs();
    ASSERT_EQ(CancelZORVEXExposing(h), 0u);
    EXPECT_FALSE(threadRunning());
    const std::vector<Write> w = switches();
    ASSERT_EQ(w.size(), 4u);
    // The poll looks every 5 ms; the margin and the host's longest pause
    // stay far short of the 57 s left of the exposure.
    EXPECT_LT(w[2].ms - cancel, 2000 + stalls.longestMs());
    EXPECT_EQ(w[3].value, 0);
}

TEST_F(CooledExposureThreaded, TwoStartsMakeOneThread) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(4063));
    platform::clock::setScale(50);
    ASSERT_NO_FATAL_FAILURE(start(12));
    ASSERT_TRUE(test::waitFor([&] { return platform::clock::nowMs() - t0 >= 1000; }, 60000));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_NO_FATAL_FAILURE(awaitThreadEnd());
    EXPECT_EQ(switches().size(), 4u);
}

}  // namespace

// The exposure-time thread of the later large cooled models, from the
// camera's request log on a sped-up clock: sensor register 494 := 4 and FPGA
// 49 := 0 one second into an exposure above 10 s, the reverse 5 s before its
// end; ZRVK48 and ZRVK88 only time and log; ZRVK99M and ZRVK54C leave out
// their two start logs. The camera is opened, not initialised.
#include "LaterFixture.h"
#include "tests/support/StallWatch.h"

namespace {

using namespace largecooled;

constexpr uint16_t LATER_DARK_REGISTER = 494;

class LaterExposureThread : public LaterCooled {
protected:
    std::vector<DarkSwitch> switches() const { return darkSwitches(*device, LATER_DARK_REGISTER); }
    // A single exposure of the seconds; answers when its thread has ended.
    void expose(double seconds) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, seconds * 1e6), 0u);
        device->log().clear();
        t0 = platform::clock::nowMs();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_TRUE(test::waitFor([&] { return record().expThreadRunning.load() == 0; }, 120000));
    }
    double t0 = 0;
};

TEST_F(LaterExposureThread, TwelveSecondsOnZRVK23C) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K23C.type));
    // The margins below are platform time, on a clock slow enough that a
    // thread's wake-up keeps within them, and the host's longest pause.
    constexpr double LATE_MS = 1500;
    platform::clock::setScale(test::scaleKeeping(LATE_MS));
    const test::StallWatch stalls;
    ASSERT_NO_FATAL_FAILURE(expose(12));
    const double late = LATE_MS + stalls.longestMs();
    const std::vector<DarkSwitch> w = switches();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ((std::string{w[0].kind, w[1].kind, w[2].kind, w[3].kind}), "SFFS");
    EXPECT_EQ(std::vector<uint16_t>({w[0].value, w[1].value, w[2].value, w[3].value}),
              std::vector<uint16_t>({4, 0, 1, 0}));
    // Never early; late by a margin a loaded machine keeps.
    EXPECT_GE(w[0].ms - t0, 1000 - 1);
    EXPECT_LT(w[0].ms - lastRequestBefore(*device, w[0].ms), 1000 + late);
    EXPECT_GE(w[2].ms - w[1].ms, 7000 - 1);
    EXPECT_LT(w[2].ms - w[1].ms, 7000 + late);
    EXPECT_TRUE(log.contains("ZRVK23C|ThreadCountExposureTime|The exposure time is 12000"));
}

struct LaterThreadRow {
    const char* name;
    LaterModelRow model;
    size_t writes;
    bool startLogs;
};

TEST_F(LaterExposureThread, VariantsByModel) {
    const LaterThreadRow rows[] = {
        {"K48", K48, 0, true},    {"K88", K88, 0, true},    {"K82C", K82C, 4, true},
        {"K99M", K99M, 4, false}, {"K54C", K54C, 4, false},
    };
    for (const LaterThreadRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.model.type));
        log.clear();
        platform::clock::setScale(100);
        ASSERT_NO_FATAL_FAILURE(expose(11));
        platform::clock::setScale(1);
        EXPECT_EQ(switches().size(), row.writes);
        EXPECT_EQ(log.contains("ThreadCountExposureTime|ThreadCountExposureTime begin"), row.startLogs);
        EXPECT_EQ(log.contains("ThreadCountExposureTime : setup timer event"), row.startLogs);
        EXPECT_TRUE(log.contains("ThreadCountExposureTime : finished the low dark current control"));
        closeAndUnplug();
    }
}

struct FirstWaitRow {
    const char* name;
    uint32_t type;
    uint16_t sensorRegister;
    double waitMs;
};

// The switch comes the family's first wait after the start of an exposure
// above 10 s: never earlier, and before the other family's wait (on a clock
// slow enough that a thread's wake-up keeps within the room, which grows by
// the host's longest pause). The exposure is then cancelled.
TEST_F(LaterExposureThread, FirstWaitByFamilyThreadedLongExposure) {
    const FirstWaitRow rows[] = {
        {"K42M", 4063, 414, 2000}, {"TALO mono", 4066, 414, 1000}, {"K23C", K23C.type, 494, 1000},
        {"K82C", K82C.type, 494, 1000}, {"K99M", K99M.type, 494, 1000}, {"K54C", K54C.type, 494, 1000},
    };
    constexpr double LATE_MS = 900;
    for (const FirstWaitRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(row.type));
        platform::clock::setScale(test::scaleKeeping(LATE_MS, test::STARVED_SANITIZED_REAL_MS));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 11e6), 0u);
        device->log().clear();
        const test::StallWatch stalls;
        const double t0 = platform::clock::nowMs();
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_TRUE(test::waitFor([&] { return !darkSwitches(*device, row.sensorRegister).empty(); }, 60000));
        ASSERT_EQ(CancelZORVEXExposing(h), 0u);
        const DarkSwitch first = darkSwitches(*device, row.sensorRegister).front();
        EXPECT_EQ(first.kind, 'S');
        EXPECT_GE(first.ms - t0, row.waitMs - 1);
        EXPECT_LT(first.ms - lastRequestBefore(*device, first.ms), row.waitMs + LATE_MS + stalls.longestMs());
        closeAndUnplug();
    }
}

}  // namespace

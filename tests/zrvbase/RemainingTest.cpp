// The exposure-remaining counter: a percentage counting down from 100 for
// exposures of 3 s and more, across the 32-bit tick's wrap as well.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "sdk/ZRVBASE.h"
#include "tests/support/LogCapture.h"

namespace {

class Remaining : public ::testing::Test {
protected:
    void SetUp() override { offset = platform::clock::tickOffset(); }
    void TearDown() override {
        platform::clock::setTickOffset(offset);
        platform::clock::setScale(1);
    }

    // Nearly stops the clock: the tick then moves only when a test moves it.
    static void freezeClock() { platform::clock::setScale(1e-9); }
    static void advance(uint32_t ms) { platform::clock::setTickOffset(platform::clock::tickOffset() + ms); }

    void start(double exposureMs) {
        cam->SetRemainingExposeTime(nullptr, exposureMs * 1000);
        cam->StartRemainingTimesCount(nullptr);
    }

    uint32_t offset = 0;
    std::unique_ptr<ZRVBASE> cam = std::make_unique<ZRVBASE>();
};

TEST_F(Remaining, CountsDownByTheTick) {
    freezeClock();
    test::LogCapture log;
    start(4000);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetRemainingExposeTime"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|StartRemainingTimesCount"));
    EXPECT_EQ(cam->remainingexpms.load(), 4000.0);
    EXPECT_EQ(cam->isremainingcount.load(), 1);
    const struct {
        uint32_t advanceMs;
        uint32_t percent;
        uint8_t counting;
    } steps[] = {
        {0, 100, 1}, {1, 99, 1}, {999, 75, 1}, {2000, 25, 1},
        {998, 0, 1},  // 2 ms left: under 1 %, still counting
        {1, 0, 0},    // 1 ms left: finished, the counter stops
        {0, 0, 0},
    };
    for (const auto& s : steps) {
        advance(s.advanceMs);
        EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), s.percent);
        EXPECT_EQ(cam->isremainingcount.load(), s.counting);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|StopRemainingTimesCount"));
}

TEST_F(Remaining, ShortExposuresAreNotCounted) {
    freezeClock();
    start(2999);
    EXPECT_EQ(cam->isremainingcount.load(), 0);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 0u);
    start(3000);
    EXPECT_EQ(cam->isremainingcount.load(), 1);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 100u);
    // Shortened while counting: answers 0 without touching the counter.
    cam->SetRemainingExposeTime(nullptr, 2000 * 1000);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 0u);
    cam->StopRemainingTimesCount(nullptr);
    EXPECT_EQ(cam->isremainingcount.load(), 0);
    cam->SetRemainingExposeTime(nullptr, 3000 * 1000);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 0u) << "stopped";
}

TEST_F(Remaining, SurvivesTheTickWrap) {
    freezeClock();
    // The tick is 1000 ms short of 2^32 at the start.
    advance(0u - 1000u - timeGetTime());
    ASSERT_GT(timeGetTime(), 0xFFFFF000u);
    start(4000);
    advance(999);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 75u);
    advance(1001);  // past the wrap: the tick is small again
    ASSERT_LT(timeGetTime(), 0x1000u);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 50u);
    advance(1999);
    EXPECT_EQ(cam->GetRemainingExposeTime(nullptr), 0u);
    EXPECT_EQ(cam->isremainingcount.load(), 0);
}

// On a sped-up clock the count falls from 100 to 0 without rising, and the
// counter stops once the time has run out.
TEST_F(Remaining, CountsDownOnARunningClock) {
    platform::clock::setScale(10);
    start(3000);
    std::vector<uint32_t> seen{cam->GetRemainingExposeTime(nullptr)};
    while (cam->isremainingcount == 1 && seen.size() < 100000) {
        Sleep(20);
        seen.push_back(cam->GetRemainingExposeTime(nullptr));
    }
    EXPECT_EQ(cam->isremainingcount.load(), 0);
    EXPECT_LE(seen.front(), 100u);
    EXPECT_GT(seen.front(), 0u);
    EXPECT_EQ(seen.back(), 0u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
}

}  // namespace

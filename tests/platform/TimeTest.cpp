#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/Clock.h"
#include "platform/win32.h"

namespace {

// Moves the tick offset so that timeGetTime() reads `before` ms below the 32-bit wrap.
void tickBeforeWrap(uint32_t before) {
    uint64_t now = platform::clock::nowNs() / 1000000u;
    platform::clock::setTickOffset(static_cast<uint32_t>((1ull << 32) - before - now));
}

TEST(Time, TickCountWrapsModulo2To32AndDifferencesStayRight) {
    platform::clock::setScale(10);
    tickBeforeWrap(100);
    DWORD before = timeGetTime();
    EXPECT_GE(before, 0xFFFFFFFFu - 200);
    Sleep(300);
    DWORD after = timeGetTime();
    EXPECT_LT(after, before);  // wrapped
    DWORD elapsed = after - before;
    EXPECT_GE(elapsed, 300u);
    EXPECT_LT(elapsed, 100000u);
}

TEST(Time, ASpedUpClockShortensWaitsInRealTime) {
    platform::clock::setScale(50);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD ticks = timeGetTime();
    auto real = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::milliseconds(500));
    EXPECT_GE(timeGetTime() - ticks, 1000u);

    ticks = timeGetTime();
    real = std::chrono::steady_clock::now();
    Sleep(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::milliseconds(500));
    EXPECT_GE(timeGetTime() - ticks, 1000u);
    CloseHandle(event);
}

TEST(Time, PerformanceCounterCountsHundredNanosecondTicks) {
    platform::clock::setScale(10);
    LARGE_INTEGER frequency{}, start{}, end{};
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    EXPECT_TRUE(QueryPerformanceCounter(&start));
    Sleep(100);
    EXPECT_TRUE(QueryPerformanceCounter(&end));
    EXPECT_GE(end.QuadPart - start.QuadPart, 100 * 10000);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

int64_t msSinceEpoch(const SYSTEMTIME& t) {
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    return static_cast<int64_t>(timegm(&tm)) * 1000 + t.wMilliseconds;
}

TEST(Time, SystemTimeStartsAtTheWallClockAndRunsOnThePlatformClock) {
    SYSTEMTIME first{};
    GetSystemTime(&first);
    int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    EXPECT_LT(std::llabs(msSinceEpoch(first) - wall), 60000);
    std::time_t seconds = static_cast<std::time_t>(msSinceEpoch(first) / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    EXPECT_EQ(first.wDayOfWeek, utc.tm_wday);
    EXPECT_LT(first.wMilliseconds, 1000);

    platform::clock::setScale(1000);
    Sleep(60000);
    SYSTEMTIME later{};
    GetSystemTime(&later);
    EXPECT_GE(msSinceEpoch(later) - msSinceEpoch(first), 60000);
    GetSystemTime(nullptr);  // ignored
}

}  // namespace

// Time calls, all on the platform clock so that a sped-up clock speeds up
// every timer of the library alike.
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/Clock.h"
#include "platform/win32.h"

namespace {

// The wall clock is read once; later readings add platform time to it.
struct WallBase {
    int64_t utcNs;
    uint64_t platformNs;
};

const WallBase& wallBase() {
    static const WallBase* base = new WallBase{
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count(),
        platform::clock::nowNs()};
    return *base;
}

}  // namespace

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    platform::clock::sleepMs(milliseconds);  // 0 yields
}

DWORD timeGetTime() {
    uint64_t ms = platform::clock::nowNs() / 1000000u;
    return static_cast<DWORD>(platform::clock::tickOffset() + ms);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 10000000;  // 100 ns ticks
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (counter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    counter->QuadPart = static_cast<LONGLONG>(platform::clock::nowNs() / 100u);
    return TRUE;
}

void GetSystemTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    const WallBase& base = wallBase();
    int64_t ns = base.utcNs + static_cast<int64_t>(platform::clock::nowNs() - base.platformNs);
    int64_t ms = ns / 1000000;
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    time->wYear = static_cast<WORD>(utc.tm_year + 1900);
    time->wMonth = static_cast<WORD>(utc.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    time->wDay = static_cast<WORD>(utc.tm_mday);
    time->wHour = static_cast<WORD>(utc.tm_hour);
    time->wMinute = static_cast<WORD>(utc.tm_min);
    time->wSecond = static_cast<WORD>(utc.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms % 1000);
}

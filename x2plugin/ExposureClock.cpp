#include "x2plugin/ExposureClock.h"

#include <atomic>

#include "platform/win32.h"

namespace x2 {
namespace {

int64_t platformFrequency() {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

int64_t platformCount() {
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

const PerformanceCounter kPlatformCounter{platformFrequency, platformCount};
std::atomic<const PerformanceCounter*> g_counter{&kPlatformCounter};

}  // namespace

const PerformanceCounter& performanceCounter() { return *g_counter.load(); }

void setPerformanceCounter(const PerformanceCounter* counter) {
    g_counter = counter != nullptr ? counter : &kPlatformCounter;
}

}  // namespace x2

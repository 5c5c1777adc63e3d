// The adapter times exposures itself, on the performance counter. Tests
// replace the counter to stand at exact tick counts.
#pragma once

#include <cstdint>

namespace x2 {

struct PerformanceCounter {
    int64_t (*frequency)();  // ticks per second
    int64_t (*count)();
};

// The counter in use: the platform's, unless a test set another.
const PerformanceCounter& performanceCounter();
// Null restores the platform's counter.
void setPerformanceCounter(const PerformanceCounter* counter);

}  // namespace x2

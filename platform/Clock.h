// The one clock behind every time call of the stand-in (Sleep, timeGetTime,
// performance counter, system time, wait time-outs) and behind the simulated
// devices. It runs `scale` times faster than real time: ZORVEX_TIME_SCALE
// (default 1) read at first use, or setScale() from tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {
namespace clock {

double scale();
void setScale(double factor);

// Platform time since the clock started, in nanoseconds and milliseconds.
uint64_t nowNs();
double nowMs();

// timeGetTime() = (offset + platform milliseconds) modulo 2^32. Tests move
// the offset to run across the 32-bit wrap.
void setTickOffset(uint32_t offset);
uint32_t tickOffset();

// The real steady-clock instant at which `ms` platform milliseconds from now
// have passed (time_point::max() for INFINITE).
std::chrono::steady_clock::time_point deadlineAfterMs(uint32_t ms);
std::chrono::steady_clock::time_point deadlineAfterNs(uint64_t ns);

// Sleeps for platform milliseconds (or nanoseconds).
void sleepMs(double ms);
void sleepNs(uint64_t ns);

}  // namespace clock
}  // namespace platform

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {
namespace clock {
namespace {

using steady = std::chrono::steady_clock;

constexpr uint64_t MIN_REAL_SLEEP_NS = 250000;

// Platform time = base + (real time since rebase) * scale. Changing the scale
// rebases so that platform time never jumps.
struct State {
    std::mutex mutex;
    steady::time_point realBase = steady::now();
    double platformBaseNs = 0;
    double scale = 1.0;
    uint32_t tickOffset = 10000000;  // timeGetTime starts at a plausible uptime

    State() {
        if (const char* env = std::getenv("ZORVEX_TIME_SCALE")) {
            double s = std::strtod(env, nullptr);
            if (std::isfinite(s) && s > 0) scale = s;
        }
    }
    double platformNsLocked(steady::time_point now) const {
        return platformBaseNs + std::chrono::duration<double, std::nano>(now - realBase).count() * scale;
    }
};

// Never destroyed: the clock serves threads that may outlive static destructors.
State& state() {
    static State* s = new State;
    return *s;
}

}  // namespace

double scale() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().scale;
}

void setScale(double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    steady::time_point now = steady::now();
    s.platformBaseNs = s.platformNsLocked(now);
    s.realBase = now;
    s.scale = factor;
}

uint64_t nowNs() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<uint64_t>(s.platformNsLocked(steady::now()));
}

double nowMs() { return static_cast<double>(nowNs()) / 1e6; }

void setTickOffset(uint32_t offset) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().tickOffset = offset;
}

uint32_t tickOffset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().tickOffset;
}

steady::time_point deadlineAfterNs(uint64_t ns) {
    double realNs = static_cast<double>(ns) / scale();
    if (realNs > 1e17) return steady::time_point::max();
    return steady::now() + std::chrono::nanoseconds(static_cast<int64_t>(realNs));
}

steady::time_point deadlineAfterMs(uint32_t ms) {
    if (ms == 0xFFFFFFFFu) return steady::time_point::max();
    return deadlineAfterNs(static_cast<uint64_t>(ms) * 1000000ull);
}

void sleepNs(uint64_t ns) {
    steady::time_point until = deadlineAfterNs(ns);
    if (until == steady::time_point::max()) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    // Sped up, a poll of Sleep(1) would wake tens of thousands of times a
    // second and starve the threads it waits for: a sleep lasts at least a
    // little real time (the platform time it covers is then longer, as after
    // a late wake-up). Unscaled sleeps are unchanged.
    const steady::time_point least = steady::now() + std::chrono::nanoseconds(std::min<uint64_t>(ns, MIN_REAL_SLEEP_NS));
    std::this_thread::sleep_until(std::max(until, least));
}

void sleepMs(double ms) {
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    sleepNs(static_cast<uint64_t>(ms * 1e6));
}

}  // namespace clock
}  // namespace platform

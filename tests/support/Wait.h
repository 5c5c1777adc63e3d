// Waiting in tests on the library's clock, which tests speed up.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Clock.h"

namespace test {

// The least real time a wait that succeeds may need, whatever the clock's
// speed: a sped-up clock keeps running while a loaded (or sanitized) host
// starves the simulated camera, so a patience of platform time alone ends
// before a frame the camera is still sending. Only a failing wait lasts
// this long.
constexpr double WAIT_REAL_FLOOR_MS = 30000;

// The longest a loaded host may starve the process (real ms). A test that
// bounds an interval of platform time from above keeps the clock slow enough
// that the room past the rule lasts this long in real time.
constexpr double STARVED_REAL_MS = 1000;

// A test whose room past the rule is the gap to a wrong value (another
// family's wait, say) cannot widen it; a thread-sanitized run on two busy
// cores has starved such a test a whole second, so it keeps this much.
constexpr double STARVED_SANITIZED_REAL_MS = 2500;

// The fastest clock at which `roomMs` platform milliseconds past the rule
// outlast a starved process: the room stays what pins the fault, the clock
// slows down instead.
inline double scaleKeeping(double roomMs, double starvedRealMs = STARVED_REAL_MS) { return roomMs / starvedRealMs; }

// `ms` platform milliseconds and as much real time, up to the floor: the
// patience of waitFor, for a loop that looks on its own.
class Patience {
public:
    explicit Patience(double ms)
        : until_(platform::clock::nowMs() + ms),
          realUntil_(std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double, std::milli>(std::min(ms, WAIT_REAL_FLOOR_MS)))) {}

    bool over() const { return platform::clock::nowMs() > until_ && std::chrono::steady_clock::now() > realUntil_; }

private:
    double until_;
    std::chrono::steady_clock::time_point realUntil_;
};

// Polls `done` until it holds, or until `ms` platform milliseconds have
// passed and as much real time, up to the floor; answers its last value.
inline bool waitFor(const std::function<bool()>& done, double ms) {
    const Patience patience(ms);
    while (!done()) {
        if (patience.over()) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test

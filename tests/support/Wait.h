// Waiting in tests on the library's clock, which tests speed up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/Clock.h"

namespace test {

// Polls `done` for at most `ms` platform milliseconds; answers its last value.
inline bool waitFor(const std::function<bool()>& done, double ms) {
    const double until = platform::clock::nowMs() + ms;
    while (!done()) {
        if (platform::clock::nowMs() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test

// How long a busy host held this process back, on the platform clock: a
// thread that asks to wake every millisecond notes the longest gap between
// its wakes. A sped-up clock runs on through such a pause, so an action the
// library times (a switch a second into an exposure) may come late by the
// pause around it, never by more; a bound from above adds the longest
// pause seen, and a pause never turns into a failure.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"

namespace test {

class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              double last = platform::clock::nowMs();
              while (!stop_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const double now = platform::clock::nowMs();
                  if (now - last > longest_.load()) longest_ = now - last;
                  last = now;
              }
          }) {}
    ~StallWatch() {
        stop_ = true;
        thread_.join();
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // The longest gap so far (platform ms).
    double longestMs() const { return longest_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

}  // namespace test

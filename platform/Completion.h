// Process-wide signal of "some I/O request completed": synchronous calls and
// GetOverlappedResult on a request without an event wait on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform {
namespace completion {

void notifyAll();
// Waits until `done()` is true or the deadline passes; answers done().
bool waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

}  // namespace completion
}  // namespace platform

// The end of a simulated function's clock thread, shared by every camera
// that runs one: its destructor and the simulator's exit step both end it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {

// `stopping` set under the function's lock, the thread woken and joined;
// a clock already ended is left as it is.
void stopClock(std::mutex& mutex, std::condition_variable& wake, bool& stopping, std::thread& clock);

}  // namespace sim

#include "sim/bus/FunctionClock.h"

namespace sim {

void stopClock(std::mutex& mutex, std::condition_variable& wake, bool& stopping, std::thread& clock) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (clock.joinable()) clock.join();
}

}  // namespace sim

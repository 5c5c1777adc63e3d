// The cooler and filter wheel the simulated CCD cameras share, behind a lock
// of their own (a camera may call in while holding its own lock, never the
// other way round), and the end of a camera's clock thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/camera/CameraCooler.h"
#include "sim/camera/CameraFilterWheel.h"

namespace sim {

class CcdCoolerWheel {
public:
    explicit CcdCoolerWheel(uint32_t wheelSlots);

    // Fixed drive 0..255, or regulation toward a temperature.
    void drive(uint8_t pwm);
    void regulate(double degrees);
    // Turns the wheel to slot `index` (0 the first); the caller checks the range.
    void turnTo(uint32_t index);

    double temperature();
    bool wheelMoving();
    char wheelPosition();  // '1' for the first slot
    // Status bytes 1-2 the thermistor, 3 the drive inverted, 9 the wheel.
    void putStatus(std::vector<uint8_t>& status);

private:
    std::mutex mutex_;
    CameraCooler cooler_;
    CameraFilterWheel wheel_;
};

// Ends a camera's clock thread: `stopping` set under the camera's lock, the
// thread woken and joined.
void stopClock(std::mutex& mutex, std::condition_variable& wake, bool& stopping, std::thread& clock);

}  // namespace sim

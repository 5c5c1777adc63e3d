// The cooler and filter wheel the simulated CCD cameras share, behind a lock
// of their own (a camera may call in while holding its own lock, never the
// other way round).
#pragma once

#include <cstdint>
#include <mutex>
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

}  // namespace sim

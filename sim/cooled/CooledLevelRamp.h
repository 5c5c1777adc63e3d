// Fault switch of the simulated large cooled cameras: after each exposure
// start the DDR level climbs to what the DDR holds over a number of
// readings (those that find it empty do not count), so a reader that takes
// the first level at its target reads too few blocks; one that waits for
// two equal readings reads them all.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace sim {

class Usb3Camera;

class CooledLevelRamp {
public:
    void set(uint32_t readings) { readings_ = readings; }
    void restart() { seen_ = 0; }
    // The level a reading shows while the DDR holds `level` units.
    uint32_t report(uint32_t level) {
        const uint32_t readings = readings_.load();
        if (readings == 0 || level == 0) return level;
        const uint32_t seen = seen_.fetch_add(1) + 1;
        return seen >= readings ? level : static_cast<uint32_t>(uint64_t(level) * seen / readings);
    }

private:
    std::atomic<uint32_t> readings_{0};
    std::atomic<uint32_t> seen_{0};
};

// The ramp of a camera makeCooledCamera made; null for any other camera.
std::shared_ptr<CooledLevelRamp> cooledLevelRamp(const Usb3Camera& camera);
void registerCooledLevelRamp(const Usb3Camera& camera, std::shared_ptr<CooledLevelRamp> ramp);

}  // namespace sim

#include "sim/cooled/CooledLevelRamp.h"

#include <iterator>
#include <map>
#include <mutex>

namespace sim {
namespace {

std::mutex rampsMutex;
// Weak: a ramp lives as long as its camera's family.
std::map<const Usb3Camera*, std::weak_ptr<CooledLevelRamp>>& ramps() {
    static std::map<const Usb3Camera*, std::weak_ptr<CooledLevelRamp>> all;
    return all;
}

}  // namespace

std::shared_ptr<CooledLevelRamp> cooledLevelRamp(const Usb3Camera& camera) {
    std::lock_guard<std::mutex> lock(rampsMutex);
    auto it = ramps().find(&camera);
    return it != ramps().end() ? it->second.lock() : nullptr;
}

void registerCooledLevelRamp(const Usb3Camera& camera, std::shared_ptr<CooledLevelRamp> ramp) {
    std::lock_guard<std::mutex> lock(rampsMutex);
    auto& all = ramps();
    // Those of cameras gone go, or a program that plugs cameras again and again grows.
    for (auto it = all.begin(); it != all.end();) it = it->second.expired() ? all.erase(it) : std::next(it);
    all[&camera] = ramp;
}

}  // namespace sim

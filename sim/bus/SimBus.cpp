#include "sim/bus/SimBus.h"

#include <algorithm>

#include "platform/ExitSteps.h"

namespace sim {

SimBus& SimBus::instance() {
    // Never destroyed: device threads and late callers may still reach it.
    static SimBus* bus = [] {
        SimBus* b = new SimBus;
        platform::addExitStep(platform::ExitStage::Devices, &SimBus::shutdown);
        return b;
    }();
    return *bus;
}

std::string SimBus::plug(const GUID& interfaceClass, std::shared_ptr<SimDevice> device) {
    if (!device) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return {};
    std::string path = platform::registry::add(interfaceClass, device);
    device->attached(path);
    devices_.push_back(device);
    everPlugged_.erase(std::remove_if(everPlugged_.begin(), everPlugged_.end(),
                                      [](const std::weak_ptr<SimDevice>& d) { return d.expired(); }),
                       everPlugged_.end());
    everPlugged_.push_back(device);
    return path;
}

bool SimBus::unplug(const std::shared_ptr<SimDevice>& device) {
    if (!device || !device->present()) return false;
    device->unplug();
    return true;
}

void SimBus::unplugAll() {
    for (const std::shared_ptr<SimDevice>& device : devices()) device->unplug();
}

std::vector<std::shared_ptr<SimDevice>> SimBus::devices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

std::shared_ptr<SimDevice> SimBus::remove(SimDevice* device) {
    platform::registry::remove(device->path());
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [device](const std::shared_ptr<SimDevice>& d) { return d.get() == device; });
    if (it == devices_.end()) return nullptr;
    std::shared_ptr<SimDevice> held = std::move(*it);
    devices_.erase(it);
    return held;
}

// At exit: no device thread may run into the static destructors.
void SimBus::shutdown() {
    SimBus& bus = instance();
    bus.unplugAll();
    std::vector<std::shared_ptr<SimDevice>> alive;
    {
        std::lock_guard<std::mutex> lock(bus.mutex_);
        for (const std::weak_ptr<SimDevice>& d : bus.everPlugged_) {
            if (auto device = d.lock()) alive.push_back(std::move(device));
        }
        bus.everPlugged_.clear();
    }
    for (const std::shared_ptr<SimDevice>& device : alive) device->stopThreads();
}

}  // namespace sim

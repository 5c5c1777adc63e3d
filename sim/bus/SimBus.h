// The simulated bus: plugs devices under a device-interface class (making
// them visible to SetupDi* and CreateFileA) and unplugs them at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "sim/bus/SimDevice.h"

namespace sim {

class SimBus {
public:
    // Never destroyed. Its first use registers an exit step that unplugs
    // every device and ends the threads of all devices ever plugged (their
    // workers, the cameras' clocks), after the library has stopped its
    // readers and before the static destructors free what they use.
    static SimBus& instance();

    // Answers the device path (empty for a null device or one already plugged).
    std::string plug(const GUID& interfaceClass, std::shared_ptr<SimDevice> device);
    bool unplug(const std::shared_ptr<SimDevice>& device);
    void unplugAll();
    // Plugged devices in plug order.
    std::vector<std::shared_ptr<SimDevice>> devices() const;

private:
    SimBus() = default;
    friend class SimDevice;
    // Takes the device off the bus; answers the bus's reference, which the
    // caller releases when it is done with the device.
    std::shared_ptr<SimDevice> remove(SimDevice* device);
    static void shutdown();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::vector<std::weak_ptr<SimDevice>> everPlugged_;
};

}  // namespace sim

#include "sim/bus/SimDevice.h"

#include "sim/bus/SimBus.h"

namespace sim {

SimDevice::SimDevice(std::string name) : name_(name), worker_(std::move(name)) {}

SimDevice::~SimDevice() { worker_.stop(); }

std::string SimDevice::path() const {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return path_;
}

void SimDevice::attached(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(pathMutex_);
        path_ = path;
    }
    present_.store(true);
}

void SimDevice::unplug() {
    if (!present_.exchange(false)) return;
    // The bus may hold the last reference: keep the device alive until
    // onUnplug() has run.
    std::shared_ptr<SimDevice> held = SimBus::instance().remove(this);
    onUnplug();
}

platform::DispatchResult SimDevice::dispatch(const std::shared_ptr<platform::Irp>& irp) {
    LogEntry entry{LogEntry::Kind::Ioctl};
    entry.code = irp->code;
    entry.status = ERROR_INVALID_FUNCTION;
    log_.add(std::move(entry));
    return platform::DispatchResult::rejected(ERROR_INVALID_FUNCTION);
}

void SimDevice::cancelFile(const platform::FileObject*) {}

}  // namespace sim

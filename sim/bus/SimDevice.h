// Base of every simulated kernel device: a worker thread that completes
// pending requests, a request log, armed faults, and plug state. A device
// whose worker tasks touch members of a derived class stops the worker in
// that class's destructor, before those members go.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/DeviceObject.h"
#include "sim/bus/FaultPlan.h"
#include "sim/bus/RequestLog.h"
#include "sim/bus/Worker.h"

namespace sim {

class SimDevice : public platform::DeviceObject, public std::enable_shared_from_this<SimDevice> {
public:
    explicit SimDevice(std::string name);
    ~SimDevice() override;

    const std::string& name() const { return name_; }
    // Device path while plugged (empty before the first plug).
    std::string path() const;
    RequestLog& log() { return log_; }
    FaultPlan& faults() { return faults_; }
    bool present() const { return present_.load(); }

    // Unplug now: the interface leaves the bus, in-flight I/O fails and later
    // I/O on old handles fails. Does nothing when not plugged.
    void unplug();

    // Logs the code and rejects it with ERROR_INVALID_FUNCTION.
    platform::DispatchResult dispatch(const std::shared_ptr<platform::Irp>& irp) override;
    // Nothing is ever pending here.
    void cancelFile(const platform::FileObject* file) override;

    Worker& worker() { return worker_; }
    // Ends the device's threads for good, those of what it carries first
    // (the simulator's exit step); its worker by default.
    virtual void stopThreads() { worker_.stop(); }

protected:
    // Fail everything pending (called once per unplug, after the device
    // left the bus and present() turned false).
    virtual void onUnplug() {}

private:
    friend class SimBus;
    void attached(const std::string& path);

    const std::string name_;
    mutable std::mutex pathMutex_;
    std::string path_;
    std::atomic<bool> present_{false};
    RequestLog log_;
    FaultPlan faults_;
    Worker worker_;
};

}  // namespace sim

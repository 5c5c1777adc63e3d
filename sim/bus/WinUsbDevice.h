// A device on its own WinUSB driver: the WinUsb_* calls reach the USB
// function behind it. Pipe 0x01 is bulk OUT, the class's bulk-IN pipe carries
// data, and pipe 0x02 (OUT) may be missing.
//
// Every call is synchronous and fails with ERROR_DEVICE_NOT_CONNECTED once
// the device is unplugged. A read waits until data arrives, the pipe's
// PIPE_TRANSFER_TIMEOUT passes (ERROR_SEM_TIMEOUT; 0, the default, waits for
// ever), an abort of its pipe (ERROR_OPERATION_ABORTED; one made before the
// read began does not end it) or the device is unplugged; held requests wait
// the same way, aborts aside. Stalls and failed transfers answer
// ERROR_GEN_FAILURE.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "sim/bus/SimDevice.h"
#include "sim/bus/UsbFunction.h"

namespace sim {

class WinUsbDevice : public SimDevice, public platform::WinUsbFunction {
public:
    WinUsbDevice(std::string name, std::shared_ptr<UsbFunction> function, uint8_t bulkInPipe,
                 bool hasPipe02 = true);
    ~WinUsbDevice() override;

    UsbFunction& function() { return *function_; }
    uint8_t bulkInPipe() const { return bulkInPipe_; }
    // A second IN pipe the host may read (a camera's status pipe); 0: none.
    void setStatusPipe(uint8_t pipe) { statusPipe_ = pipe; }
    // The next `times` WinUsb_Initialize calls fail with `error`.
    void failInitialize(DWORD error = ERROR_GEN_FAILURE, int times = 1);

    platform::WinUsbFunction* winUsb() override { return this; }

    DWORD initialize() override;
    DWORD controlTransfer(const WINUSB_SETUP_PACKET& setup, uint8_t* buffer, ULONG length,
                          ULONG* transferred) override;
    DWORD readPipe(uint8_t pipe, uint8_t* buffer, ULONG length, ULONG* transferred) override;
    DWORD writePipe(uint8_t pipe, const uint8_t* buffer, ULONG length, ULONG* transferred) override;
    DWORD setPipePolicy(uint8_t pipe, ULONG policy, ULONG length, const void* value) override;
    DWORD getPipePolicy(uint8_t pipe, ULONG policy, ULONG* length, void* value) override;
    DWORD abortPipe(uint8_t pipe) override;
    // Reads on the pipe that an abort from now on ends: a test aborts a read
    // once it waits, not after a pause that a busy host may outlast.
    int readsWaiting(uint8_t pipe) const { return readsWaiting_[pipe].load(); }

    void stopThreads() override {
        function_->stopThreads();
        SimDevice::stopThreads();
    }

protected:
    void onUnplug() override;

private:
    struct PipePolicy {
        uint8_t autoClearStall = 0;
        uint32_t timeoutMs = 0;  // 0 = wait for ever
    };
    // Wakes blocked calls: shared with the IN endpoint's listener, which may
    // outlive this device.
    struct Signal {
        std::mutex mutex;
        std::condition_variable cv;
        uint64_t generation = 0;
        void notify();
    };
    // Pipe 0 (the control pipe) takes the time-out policy too.
    bool hasPipe(uint8_t pipe) const;
    // When a request on the pipe started now times out.
    std::chrono::steady_clock::time_point deadline(uint8_t pipe);
    uint64_t generation();
    // Waits until the signal moves on from `seen`; answers 0, or
    // ERROR_SEM_TIMEOUT at the deadline, ERROR_DEVICE_NOT_CONNECTED on unplug.
    DWORD waitSignal(uint64_t seen, std::chrono::steady_clock::time_point deadline);
    // A held request: waits for the time-out or unplug; answers the error.
    DWORD waitHeld(uint8_t pipe);
    // Makes pushes into the IN endpoint wake blocked reads.
    void listen(InEndpoint* endpoint);
    DWORD logBulk(LogEntry::Kind kind, uint8_t pipe, const uint8_t* data, uint32_t bytes, DWORD error);

    std::shared_ptr<UsbFunction> function_;
    const uint8_t bulkInPipe_;
    const bool hasPipe02_;
    std::atomic<uint8_t> statusPipe_{0};
    std::shared_ptr<Signal> signal_;
    std::atomic<InEndpoint*> listened_{nullptr};
    // abortPipe calls by pipe: a read waiting since an earlier count ends.
    std::atomic<uint64_t> aborts_[256] = {};
    std::atomic<int> readsWaiting_[256] = {};
    std::mutex functionMutex_;  // one control or OUT request at a time reaches the function
    std::mutex policyMutex_;
    std::map<uint8_t, PipePolicy> policies_;
    std::mutex initMutex_;
    DWORD initError_ = 0;
    int initFailures_ = 0;
};

}  // namespace sim

// A device on the CyUSB kernel driver: the driver's I/O controls reach the
// USB function behind it (a camera, the boot loader).
//
// - Control transfers (buffered, header + data): every setup packet goes to
//   the function; IN answers land behind the header, OUT reports its whole
//   length. A held request ends after the header's time-out in seconds (0:
//   never by itself) with STATUS_IO_TIMEOUT.
// - Direct and buffered transfers on other endpoints: IN transfers wait on
//   their endpoint's queue (any number, completed in order by the worker as
//   the endpoint delivers; a unit's end ends a transfer). OUT data goes to
//   the function at once. Bulk has no driver time-out.
// - The driver writes the NT and USBD status words into the caller's header
//   before it completes a request; a failed request completes with the same
//   NT status. Byte counts: 38 + data for the buffered forms, data for the
//   direct one.
// - A stalled bulk endpoint stays halted (later transfers fail at once) until
//   a pipe reset or port reset; endpoint 0 recovers at the next setup.
// - Abort pipe completes the endpoint's pending transfers (address 0: the
//   held control transfers) as cancelled before it completes itself; a port
//   reset does that for every endpoint. Closing a handle cancels its
//   requests; unplugging fails every pending and every later request.
//
// Log: an Ioctl entry for every request as it arrives (code, endpoint, the
// first bytes of the input buffer in `data`, the input length in `bytes`),
// then the specific entry when the request ends (Control, BulkIn, BulkOut,
// ResetPipe, AbortPipe, PortReset) with its NT status in `status`.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "sim/bus/SimDevice.h"
#include "sim/bus/UsbFunction.h"
#include "sim/bus/CyUsbWire.h"

namespace sim {

class CyUsbDriver : public SimDevice {
public:
    // USBD status words written into request headers.
    static constexpr uint32_t kUsbdStall = 0xC0000004u;
    static constexpr uint32_t kUsbdNoResponse = 0xC0000005u;  // a failed request without a status of its own
    static constexpr uint32_t kUsbdTimeout = 0xC0006000u;
    static constexpr uint32_t kUsbdDeviceGone = 0xC0007000u;
    static constexpr uint32_t kUsbdCancelled = 0xC0010000u;

    CyUsbDriver(std::string name, std::shared_ptr<UsbFunction> function);
    ~CyUsbDriver() override;

    // Makes a driver for the function and plugs it under cywire::kInterfaceClass;
    // null when plugging fails.
    static std::shared_ptr<CyUsbDriver> plug(std::string name, std::shared_ptr<UsbFunction> function);

    UsbFunction& function() { return *function_; }
    int portResets() const { return portResets_.load(); }
    // Last size set for the endpoint; 0 when never set.
    uint32_t transferSize(uint8_t endpoint) const;
    // Requests pending on the endpoint (0: held control transfers).
    size_t pendingTransfers(uint8_t endpoint) const;
    bool halted(uint8_t endpoint) const;
    // The next `times` aborts complete without cancelling anything (a lost
    // abort, which is why the host aborts a second time).
    void ignoreAborts(int times);

    platform::DispatchResult dispatch(const std::shared_ptr<platform::Irp>& irp) override;
    void cancelFile(const platform::FileObject* file) override;

    void stopThreads() override {
        function_->stopThreads();
        SimDevice::stopThreads();
    }

protected:
    void onUnplug() override;

private:
    struct Transfer {
        std::shared_ptr<platform::Irp> irp;
        cywire::RequestHeader* header;  // the caller's; status words go here
        uint8_t* data;
        uint32_t length;
        uint32_t headerBytes;  // counted in the bytes returned
        uint8_t endpoint;      // 0 for control transfers
        SetupPacket setup;     // control transfers
        std::optional<Fault> fault;
    };
    using Queue = std::deque<Transfer>;

    platform::DispatchResult controlTransfer(const std::shared_ptr<platform::Irp>& irp);
    platform::DispatchResult dataTransfer(const std::shared_ptr<platform::Irp>& irp);
    platform::DispatchResult outTransfer(Transfer t);
    platform::DispatchResult pipeRequest(const std::shared_ptr<platform::Irp>& irp, LogEntry::Kind kind);
    void abort(uint8_t endpoint);
    void clearHalt(uint8_t endpoint);
    void resetPort();
    platform::DispatchResult transferSizeRequest(const std::shared_ptr<platform::Irp>& irp);
    platform::DispatchResult query(const std::shared_ptr<platform::Irp>& irp);

    // Fills the endpoint's waiting IN transfers from what it has (worker).
    void serviceIn(uint8_t address);
    void listen(uint8_t address, InEndpoint* endpoint);
    // A held control transfer whose time-out passed (worker).
    void controlTimedOut(const std::weak_ptr<platform::Irp>& irp);
    // Completes every transfer of the queue (caller holds mutex_).
    void flush(Queue& queue, uint32_t ntStatus, uint32_t usbdStatus);
    void finish(Transfer& t, uint32_t ntStatus, uint32_t usbdStatus, uint32_t bytes);
    // Finishes a request that did not go pending.
    platform::DispatchResult endNow(Transfer& t, uint32_t ntStatus, uint32_t usbdStatus, uint32_t bytes = 0);
    void logEnd(const Transfer& t, uint32_t ntStatus, uint32_t bytes);
    void logIoctl(const platform::Irp& irp, uint8_t endpoint);
    void logEvent(LogEntry::Kind kind, uint8_t endpoint, uint32_t status);
    platform::DispatchResult completeWith(const std::shared_ptr<platform::Irp>& irp, uint32_t ntStatus,
                                          uint32_t bytes);
    bool superSpeedFunction();

    // What the IN endpoints' listeners hold: the endpoints belong to the
    // function, which may outlive this driver, and a listener must neither
    // keep the driver alive nor reach it once it is going.
    struct Doorbell {
        std::mutex mutex;
        CyUsbDriver* driver = nullptr;
    };

    std::shared_ptr<UsbFunction> function_;
    const uint8_t usbAddress_;
    const std::shared_ptr<Doorbell> doorbell_;
    std::mutex functionMutex_;  // one control or OUT request at a time reaches the function
    mutable std::mutex mutex_;  // the queues, halts, sizes and listened endpoints
    std::map<uint8_t, Queue> queues_;
    std::set<uint8_t> halted_;
    std::map<uint8_t, uint32_t> transferSizes_;
    std::set<InEndpoint*> listened_;
    int ignoredAborts_ = 0;
    std::atomic<int> portResets_{0};
};

}  // namespace sim

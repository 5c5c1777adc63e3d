// The kernel side of the stand-in: what DeviceIoControl, CreateFileA and the
// WinUsb_* calls reach. Kernel drivers (the simulator's) implement
// DeviceObject; the stand-in owns the request packets (Irp) and completes the
// caller's OVERLAPPED when a driver completes a packet.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform {

class DeviceObject;

// One open handle on a device path.
struct FileObject {
    std::shared_ptr<DeviceObject> device;
    std::string path;
    DWORD flags = 0;  // CreateFileA flags and attributes
};

// One DeviceIoControl call. Buffers are the caller's own and are not copied:
// the driver may read the input and write the output until it completes the
// packet (this holds for every code, whatever its transfer method).
class Irp {
public:
    Irp(DWORD code, void* in, DWORD inLen, void* out, DWORD outLen, OVERLAPPED* ov, const FileObject* file);

    const DWORD code;
    void* const inBuffer;
    const DWORD inLength;
    void* const outBuffer;
    const DWORD outLength;
    OVERLAPPED* const overlapped;  // null for a synchronous call
    const FileObject* const file;

    // Completes the packet once: the data must already be in the caller's
    // buffers. Sets InternalHigh, then Internal, then the event. Later calls
    // are ignored and answer false.
    bool complete(uint32_t ntStatus, uint32_t bytes);
    bool isComplete() const { return done_.load(std::memory_order_acquire); }
    uint32_t status() const { return status_.load(std::memory_order_acquire); }
    uint32_t bytes() const { return bytes_.load(std::memory_order_acquire); }
    // Waits until the packet is complete (synchronous calls).
    void waitComplete() const;

private:
    std::atomic<bool> claimed_{false};
    std::atomic<bool> done_{false};
    std::atomic<uint32_t> status_{0};
    std::atomic<uint32_t> bytes_{0};
};

// How a driver answered a packet.
enum class Dispatch {
    Completed,  // irp->complete() was called before returning
    Pending,    // the driver keeps the packet and completes it later, from any thread
    Rejected,   // refused at submission: no completion follows, the event is untouched
};

// Answer of a driver that rejects a packet: the Win32 error to report.
struct DispatchResult {
    Dispatch kind;
    DWORD error = 0;  // for Rejected
    static DispatchResult completed() { return {Dispatch::Completed, 0}; }
    static DispatchResult pending() { return {Dispatch::Pending, 0}; }
    static DispatchResult rejected(DWORD error) { return {Dispatch::Rejected, error}; }
};

// The WinUSB function driver of a device (WinUsb_* calls). Every call is
// synchronous; a failure answers the Win32 error, success 0.
class WinUsbFunction {
public:
    virtual ~WinUsbFunction() = default;
    virtual DWORD initialize() = 0;
    virtual DWORD controlTransfer(const WINUSB_SETUP_PACKET& setup, uint8_t* buffer, ULONG length,
                                  ULONG* transferred) = 0;
    virtual DWORD readPipe(uint8_t pipe, uint8_t* buffer, ULONG length, ULONG* transferred) = 0;
    virtual DWORD writePipe(uint8_t pipe, const uint8_t* buffer, ULONG length, ULONG* transferred) = 0;
    virtual DWORD setPipePolicy(uint8_t pipe, ULONG policy, ULONG length, const void* value) = 0;
    virtual DWORD getPipePolicy(uint8_t pipe, ULONG policy, ULONG* length, void* value) = 0;
    // Ends the reads waiting on the pipe with ERROR_OPERATION_ABORTED.
    virtual DWORD abortPipe(uint8_t) { return ERROR_INVALID_FUNCTION; }
};

// A device instance behind one or more device-interface paths.
class DeviceObject {
public:
    virtual ~DeviceObject() = default;
    virtual DispatchResult dispatch(const std::shared_ptr<Irp>& irp) = 0;
    // CloseHandle: every packet still pending on this file is completed with
    // STATUS_CANCELLED before this returns.
    virtual void cancelFile(const FileObject* file) = 0;
    // Null when the device has no WinUSB function driver.
    virtual WinUsbFunction* winUsb() { return nullptr; }
};

// The device-interface registry (the plug-and-play view of the bus):
// interfaces are listed by class GUID in the order they were added.
namespace registry {
// Adds an interface and answers its device path (shorter than 1024 characters).
std::string add(const GUID& interfaceClass, std::shared_ptr<DeviceObject> device);
// Removes an interface; later opens of the path fail. Answers false when absent.
bool remove(const std::string& path);
// Paths of the present interfaces of a class, in the order they were added.
std::vector<std::string> snapshot(const GUID& interfaceClass);
std::shared_ptr<DeviceObject> lookup(const std::string& path);
}  // namespace registry

}  // namespace platform

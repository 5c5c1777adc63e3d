// WinUsb_* calls: checked here, then forwarded synchronously to the device's
// WinUSB function driver, which owns the pipes and their behaviour.
#include "platform/DeviceFile.h"

namespace platform {
namespace {

// Keeps the device alive for as long as the interface handle lives.
class WinUsbInterface : public KernelObject {
public:
    WinUsbInterface(std::shared_ptr<DeviceObject> d, WinUsbFunction* f) : device(std::move(d)), function(f) {}
    const std::shared_ptr<DeviceObject> device;
    WinUsbFunction* const function;
};

BOOL answer(DWORD error) {
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

// The interface behind a handle, or null with the error set.
std::shared_ptr<WinUsbInterface> target(WINUSB_INTERFACE_HANDLE handle, const void* buffer, ULONG length,
                                        LPOVERLAPPED overlapped) {
    std::shared_ptr<WinUsbInterface> usb = handles::findAs<WinUsbInterface>(handle);
    if (!usb) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if (overlapped != nullptr) {  // the library only transfers synchronously
        SetLastError(ERROR_NOT_SUPPORTED);
        usb.reset();
    } else if (buffer == nullptr && length != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        usb.reset();
    }
    return usb;
}

// One transfer: `call(function, &n)` answers the error; n is reported also on failure.
template <class Call>
BOOL transfer(WINUSB_INTERFACE_HANDLE handle, const void* buffer, ULONG length, PULONG transferred,
              LPOVERLAPPED overlapped, Call call) {
    std::shared_ptr<WinUsbInterface> usb = target(handle, buffer, length, overlapped);
    if (!usb) return FALSE;
    ULONG n = 0;
    DWORD error = call(*usb->function, &n);
    if (transferred != nullptr) *transferred = n;
    return answer(error);
}

}  // namespace
}  // namespace platform

using platform::WinUsbInterface;

BOOL WinUsb_Initialize(HANDLE deviceFile, WINUSB_INTERFACE_HANDLE* interfaceHandle) {
    if (interfaceHandle == nullptr) return platform::answer(ERROR_INVALID_PARAMETER);
    *interfaceHandle = nullptr;
    std::shared_ptr<platform::DeviceFile> file = platform::handles::findAs<platform::DeviceFile>(deviceFile);
    if (!file) return platform::answer(ERROR_INVALID_HANDLE);
    const std::shared_ptr<platform::DeviceObject>& device = file->file.device;
    platform::WinUsbFunction* function = device->winUsb();
    // What Windows answers when the driver below does not know the request.
    if (function == nullptr) return platform::answer(ERROR_INVALID_FUNCTION);
    if (DWORD error = function->initialize()) return platform::answer(error);
    *interfaceHandle = platform::handles::create<WinUsbInterface>(nullptr, device, function);
    return *interfaceHandle != nullptr ? platform::answer(ERROR_SUCCESS) : FALSE;
}

BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE interfaceHandle) {
    return platform::handles::release<WinUsbInterface>(interfaceHandle);
}

BOOL WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE interfaceHandle, WINUSB_SETUP_PACKET setup, PUCHAR buffer,
                            ULONG length, PULONG transferred, LPOVERLAPPED overlapped) {
    return platform::transfer(interfaceHandle, buffer, length, transferred, overlapped,
                              [&](platform::WinUsbFunction& f, ULONG* n) {
                                  return f.controlTransfer(setup, buffer, length, n);
                              });
}

BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipe, PUCHAR buffer, ULONG length,
                     PULONG transferred, LPOVERLAPPED overlapped) {
    return platform::transfer(interfaceHandle, buffer, length, transferred, overlapped,
                              [&](platform::WinUsbFunction& f, ULONG* n) {
                                  return f.readPipe(pipe, buffer, length, n);
                              });
}

BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipe, PUCHAR buffer, ULONG length,
                      PULONG transferred, LPOVERLAPPED overlapped) {
    return platform::transfer(interfaceHandle, buffer, length, transferred, overlapped,
                              [&](platform::WinUsbFunction& f, ULONG* n) {
                                  return f.writePipe(pipe, buffer, length, n);
                              });
}

BOOL WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipe, ULONG policy, ULONG length,
                          PVOID value) {
    auto usb = platform::target(interfaceHandle, value, length, nullptr);
    if (!usb) return FALSE;
    return platform::answer(usb->function->setPipePolicy(pipe, policy, length, value));
}

BOOL WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipe) {
    auto usb = platform::target(interfaceHandle, nullptr, 0, nullptr);
    if (!usb) return FALSE;
    return platform::answer(usb->function->abortPipe(pipe));
}

BOOL WinUsb_GetPipePolicy(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipe, ULONG policy, PULONG length,
                          PVOID value) {
    if (length == nullptr) return platform::answer(ERROR_INVALID_PARAMETER);
    auto usb = platform::target(interfaceHandle, value, *length, nullptr);
    if (!usb) return FALSE;
    return platform::answer(usb->function->getPipePolicy(pipe, policy, length, value));
}

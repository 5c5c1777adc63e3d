#include "sdk/LostCamera.h"

#include "core/Log.h"
#include "platform/Clock.h"
#include "sdk/ZRVBASE.h"
#include "transport/PCIE.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "transport/cyapi/CyDriverCall.h"
#include "transport/cyapi/CyRequestHeader.h"
#include "transport/fpga.h"

DWORD DeviceQueryError(const CYDEV& d) {
    void* handle = d.handle.load();
    const ZRVBASE* camera = d.qcam.load();
    if (handle == nullptr || camera == nullptr) return ERROR_INVALID_HANDLE;
    switch (d.bustype.load()) {
        case ZORVEX_USBTYPE_CYUSB: {
            // The driver's own answer: no transfer, and no state of the
            // device object that a stream thread writes.
            uint32_t version = 0;
            return CyDriverCall(static_cast<CCyUSBDevice*>(handle)->driverHandle, CYIOCTL_DRIVER_VERSION, &version,
                                sizeof version, &version, sizeof version)
                       ? ERROR_SUCCESS
                       : GetLastError();
        }
        case ZORVEX_USBTYPE_WINUSB: {
            UCHAR value = 0;
            ULONG length = sizeof value;
            return WinUsb_GetPipePolicy(handle, camera->bulkinep, AUTO_CLEAR_STALL, &length, &value) ? ERROR_SUCCESS
                                                                                                     : GetLastError();
        }
        case ZORVEX_USBTYPE_PCIE: {
            auto* pcie = static_cast<ZRVPCIEHANDLE*>(handle);
            return PcieCameraUsable(pcie) && fpga_gone(pcie->card->fpga) ? ERROR_DEVICE_NOT_CONNECTED
                                                                         : ERROR_SUCCESS;
        }
        default:
            return ERROR_SUCCESS;
    }
}

bool CameraLost(CYDEV& d, const char* exportName) {
    if (d.status.load() == CAMERA_LOSE) return true;
    d.lostlook = platform::clock::nowMs();
    // Only the bus's answer that the device left counts: a query that
    // fails otherwise is no removal.
    if (DeviceQueryError(d) != ERROR_DEVICE_NOT_CONNECTED) return false;
    if (d.status.exchange(CAMERA_LOSE) != CAMERA_LOSE) {
        ZLOG("ZORVEX|ZORVEX|%s|the camera is no longer connected: it is lost until it is closed", exportName);
    }
    return true;
}

bool CameraLostByNow(CYDEV& d, const char* exportName) {
    if (d.status.load() == CAMERA_LOSE) return true;
    if (platform::clock::nowMs() - d.lostlook.load() < LOST_LOOK_MS) return false;
    return CameraLost(d, exportName);
}

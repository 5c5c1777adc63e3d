// Releasing records: one (hot-plug removal, a dropped scan result, a PCIe
// camera in auto-detect mode) or all of them.
#include <mutex>

#include "platform/win32.h"
#include "sdk/CameraUse.h"
#include "core/Log.h"
#include "sdk/Resource.h"
#include "sdk/VirtualCam.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "transport/OldDriverDevice.h"
#include "transport/PCIE.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

// How long release waits for a call that is still inside the camera object
// (platform milliseconds). A lost camera's calls fail fast; one that does
// not return leaves the objects alive rather than freed under it.
constexpr uint32_t USERS_WAIT_MS = 10000;

void freeDevice(CYDEV& d, uint8_t bus, void* handle, const char* function) {
    if (bus == ZORVEX_USBTYPE_CYUSB && handle != nullptr) {
        auto* device = static_cast<CCyUSBDevice*>(handle);
        device->Close();
        delete device;
    } else if (bus == ZORVEX_USBTYPE_WINUSB) {
        ZLOG("ZORVEX|ZORVEX|%s|ZORVEX_USBTYPE_WINUSB", function);
        if (handle != nullptr) WinUsb_Free(handle);
        if (d.winusbfile != nullptr) CloseOldDriverDevice(d.winusbfile);
        d.winusbfile = nullptr;
    } else if (bus == ZORVEX_USBTYPE_PCIE && handle != nullptr) {
        delete static_cast<ZRVPCIEHANDLE*>(handle);  // its frame FIFO goes with it
    }
}

// The live path plays frames into the component, so it goes once no call is
// inside the camera any more.
void releaseVirtualCamera(CYDEV& d, const char* function) {
    if (d.vcamready.load() == 0 && d.vcam.get() == nullptr) return;
    {
        const std::lock_guard<std::mutex> hold(d.vcamlock);
        IVirtualCam* component = d.vcam.exchange(nullptr);
        if (component == nullptr) {
            ZLOG("ZORVEX|ZORVEX|%s|VirualCam release failed!", function);
            return;
        }
        component->Release();
    }
    d.vcamready = 0;
    ZLOG("ZORVEX|ZORVEX|%s|VirualCam release success!", function);
}

}  // namespace

// The order matters: the stream (I/O and PCIe threads) stops first; then the
// calls inside the camera object end; then the record's transfer ring lets go
// of the device, so a late cancel or abort on it finds no device; only then
// do the device and the camera object go.
bool ReleaseRecord(uint32_t index, const char* function, bool freeQueue) {
    if (index >= MAXDEVICE) return true;
    CYDEV& d = cydev[index];
    ZRVBASE* camera = d.qcam.load();
    void* handle = d.handle.load();
    if (camera != nullptr) ZLOG("ZORVEX|ZORVEX|%s|usbtype:%d", function, camera->usbtype);
    CameraRetire retire(index);
    if (handle != nullptr) StopAsyQCamLive(handle);
    // A single-frame read waiting on the ring ends at once.
    if (d.streamreader.abortEvent != nullptr) SetEvent(d.streamreader.abortEvent);
    // An I/O thread that outlived its stop still uses the device.
    const bool drained = retire.waitForUsers(USERS_WAIT_MS) && d.ioThreadRunning.load() == 0 &&
                         d.pcieThreadRunning.load() == 0;
    if (d.streamreader.abortEvent != nullptr) ResetEvent(d.streamreader.abortEvent);
    d.streamreader.device = nullptr;
    d.asyncio = releasedStreamReader();

    if (drained) {
        if (camera != nullptr && handle != nullptr && d.isopen.load() != 0) camera->DisConnectCamera(handle);
        const uint8_t bus = camera != nullptr ? camera->usbtype : d.bustype.load();
        freeDevice(d, bus, handle, function);
        releaseVirtualCamera(d, function);
        ReleaseAsyQCamBuffer(index);
        if (freeQueue) d.imagequeue.Free();
        delete camera;
    } else {
        ZLOG("ZORVEX|ZORVEX|%s|camera %d still in use, its objects are kept", function, index);
    }
    d.imagequeuelength = 0;
    ResetDeviceRecord(index);
    return drained;
}

void ReleaseZORVEXResourceOne(uint32_t index) {
    std::lock_guard<std::recursive_mutex> lock(zresource::tableMutex());
    ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResourceOne|   ReleaseZORVEXResource");
    if (index >= MAXDEVICE || !RecordFilled(cydev[index])) return;
    ReleaseRecord(index, "ReleaseZORVEXResourceOne", false);
    RecountCameras();
}

uint32_t ReleaseZORVEXResourceinside() {
    std::lock_guard<std::recursive_mutex> lock(zresource::tableMutex());
    ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside");
    if (const ZRVBASE* first = cydev[0].qcam.load()) {
        ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|usbtype:%d", first->usbtype);
    }
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (RecordFilled(cydev[i]) && cydev[i].isopen.load() != 0) {
            ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|isopen:%d", i);
            return ZORVEX_ERROR;
        }
    }
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (RecordFilled(cydev[i])) ReleaseRecord(i, "ReleaseZORVEXResourceinside", true);
    }
    numdev = 0;
    ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|numdev set to 0");
    return 0;
}

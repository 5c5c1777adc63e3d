// Auto-detect mode: every two seconds the hot-plug thread looks for the older
// WinUSB models, adds the ones that arrived and releases the ones that left.
#include <mutex>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "sdk/CameraUse.h"
#include "sdk/Callbacks.h"
#include "core/Log.h"
#include "sdk/ModelFactory.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "transport/OldDriverDevice.h"

using namespace zresource;

namespace {

constexpr DWORD HALF_PERIOD_MS = 1000;
constexpr DWORD QUIT_POLL_MS = 10;
constexpr DWORD LOSS_SETTLE_MS = 20;
constexpr DWORD READ_POLL_MS = 2;
// A read notices the loss within its own time-outs; this bounds the wait
// for one that does not (platform milliseconds).
constexpr double READ_WAIT_MS = 10000;
constexpr DWORD CLOSE_PAUSE_MS = 3;

// Sleeps in short steps; false once the quit flag is set.
bool pauseUnlessQuit(DWORD ms) {
    for (DWORD slept = 0; slept < ms; slept += QUIT_POLL_MS) {
        if (zcallback::quit.load() != 0) return false;
        Sleep(QUIT_POLL_MS);
    }
    return zcallback::quit.load() == 0;
}

// Records are matched by the model they were found as: the id prefix of
// some models does not contain their model code, and one code is part of
// others.
uint32_t recordOfModel(int32_t model) {
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        const CYDEV& d = cydev[i];
        if (d.present != 1 && d.winusbmodel == model && d.bustype.load() == ZORVEX_USBTYPE_WINUSB &&
            d.qcam.load() != nullptr) {
            return i;
        }
    }
    return NO_RECORD;
}

void discard(uint32_t index, HANDLE file) {
    CloseOldDriverDevice(file);
    delete cydev[index].qcam.exchange(nullptr);
    ResetDeviceRecord(index);
}

void arrive(int32_t model) {
    const char* code = OLD_DRIVER_MODELS[model];
    HANDLE file = nullptr;
    if (OpenOldDriverDevice(&file, GetOldDriverGuid(code)) != 0) return;
    const uint32_t index = FirstFreeRecord();
    if (index == NO_RECORD) {
        CloseOldDriverDevice(file);
        return;
    }
    ZLOG("ZORVEX|ZORVEX|CheckWINUSB|Call InitZORVEXClass #3");
    if (InitZORVEXClass(GetOldDriverCamType(code), index) != 0) {
        discard(index, file);
        return;
    }
    CYDEV& d = cydev[index];
    ZRVBASE* camera = d.qcam.load();
    camera->usbtype = ZORVEX_USBTYPE_WINUSB;
    d.ioType = ZORVEX_USBTYPE_WINUSB;
    d.bustype = ZORVEX_USBTYPE_WINUSB;
    d.present = 1;
    d.winusbfile = file;
    d.winusbmodel = model;
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    if (!WinUsb_Initialize(file, &usb)) {
        ZLOG("ZORVEX|ZORVEX|CheckWINUSB|WinUSB:WinUsb_Initialize error=%d\n", static_cast<int>(GetLastError()));
        // Cleaned up now: a record without a handle would never be found
        // present again, nor counted.
        discard(index, file);
        return;
    }
    d.handle = usb;
    SetWinUsbPipePolicies(usb, camera->bulkinep, "CheckWINUSB");
    d.status = CAMERA_ONLINE;
    RecountCameras();
    FireZORVEXEvent(nullptr, CAMERA_ONLINE, reinterpret_cast<uintptr_t>(d.id), reinterpret_cast<void*>(1));
    ZLOG("ZORVEX|ZORVEX|CheckWINUSB|numdev=%d\n", numdev.load());
}

void waitForReads(const CYDEV& d) {
    const double until = platform::clock::nowMs() + READ_WAIT_MS;
    while (platform::clock::nowMs() < until) {
        if (d.singlereading.load() == 0 && d.livereading.load() == 0) return;
        Sleep(READ_POLL_MS);
    }
}

// Ends what the caller had running on the camera, then closes it. The
// stop and the close hold the stream lock, as the caller's own stop and
// close of the lost camera, which may run beside them, do.
void stopCamera(uint32_t index, void* handle) {
    CYDEV& d = cydev[index];
    const CameraUse use(index, handle);
    if (!use) return;
    ZRVBASE* camera = d.qcam.load();
    if (d.streammode.load() == 1 && d.isopen.load() != 0) {
        camera->CancelExposingAndReadout(handle);
        camera->StopRemainingTimesCount(handle);
        d.isexposing = 0;
    } else if (d.streammode.load() == 2) {
        d.asyncrequest = 0;
        const std::lock_guard<TurnLock> hold(d.streamlock);
        if (d.isopen.load() != 0) {
            camera->StopLiveExposure(handle);
            d.isexposing = 0;
        }
    }
    Sleep(CLOSE_PAUSE_MS);
    {
        const std::lock_guard<TurnLock> hold(d.streamlock);
        if (d.isopen.load() != 0) {
            camera->DisConnectCamera(handle);
            d.isopen = 0;
            d.isexposing = 0;
        }
    }
    Sleep(CLOSE_PAUSE_MS);
}

void leave(uint32_t index) {
    CYDEV& d = cydev[index];
    void* handle = d.handle.load();
    d.status = CAMERA_LOSE;
    Sleep(LOSS_SETTLE_MS);
    waitForReads(d);
    FireZORVEXEvent(handle, CAMERA_LOSE, reinterpret_cast<uintptr_t>(d.id), nullptr);
    stopCamera(index, handle);
    ReleaseZORVEXResourceOne(index);
}

}  // namespace

void CheckWINUSB() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    for (CYDEV& d : cydev) d.present = 0;
    for (int32_t m = 0; m < OLD_DRIVER_MODEL_COUNT; ++m) {
        const uint32_t index = recordOfModel(m);
        if (index != NO_RECORD) {
            if (!RecordDeviceGone(cydev[index])) cydev[index].present = 1;
            continue;
        }
        arrive(m);
    }
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        const CYDEV& d = cydev[i];
        if (d.bustype.load() == ZORVEX_USBTYPE_WINUSB && d.present == 0 && d.qcam.load() != nullptr) leave(i);
    }
}

void HotPlugThread() {
    while (pauseUnlessQuit(HALF_PERIOD_MS)) {
        CheckWINUSB();
        if (!pauseUnlessQuit(HALF_PERIOD_MS)) break;
    }
}

// Opening, initialising and closing a camera, and the model part of an id.
#include <cstring>
#include <mutex>

#include "sdk/CameraUse.h"
#include "sdk/ExportGuard.h"
#include "sdk/Capture.h"
#include "sdk/LostCamera.h"
#include "sdk/SingleWait.h"
#include "sdk/StartPause.h"
#include "sdk/OfferedValues.h"
#include "core/Log.h"
#include "sdk/Workers.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "zorvex.h"

namespace {

constexpr double OPEN_GAIN_POSITION = 100.0;
constexpr double OPEN_EXPOSURE_US = 10000.0;
constexpr uint8_t OPEN_SENSOR_TEMPERATURE = 24;
constexpr uint32_t OPEN_PCIE_TIMEOUT_MS = 500;

// The record's id compared in full; a record id is not trusted to be
// terminated within its 64 bytes.
bool sameId(const CYDEV& record, const char* id) {
    const size_t length = strnlen(record.id, sizeof record.id);
    return length < sizeof record.id && std::strcmp(record.id, id) == 0;
}

// The record state of a freshly opened camera.
void resetForOpen(CYDEV& d) {
    d.isopen = 1;
    d.imagequeuelength = 0;
    d.livecount = 0;
    d.sensortemp = OPEN_SENSOR_TEMPERATURE;
    d.RawDataLen = -1;
    d.headFound = 0;
    d.tailFound = 0;
    d.liveDepth = 0;
    d.expThreadRunning = 0;
    // The stream's frame description; the reader sets it again at its start.
    d.frameFormat = 0;
    d.frameLen = 0;
    d.headerLen = 0;
    d.endinglen = 0;
    d.syncLen = 0;
    std::memset(d.syncHead, 0, sizeof d.syncHead);
    std::memset(d.syncTail, 0, sizeof d.syncTail);
    // The assembly buffer (rawData) is kept: the reader reuses it for the
    // record's life, and dropping the pointer would leak it.
    d.asyncblock.data = nullptr;
    d.status = CAMERA_ONLINE;
    d.isexposing = 0;
    d.pcieRecvTimeout = OPEN_PCIE_TIMEOUT_MS;
    d.pcieSendTimeout = OPEN_PCIE_TIMEOUT_MS;
}

// USB cameras get their stream reader and the automatic step's start values.
// The metering masks are headers over constant pictures, so nulling them
// frees nothing.
void prepareUsb(CYDEV& d, ZRVBASE& camera) {
    d.asyncio = &d.streamreader;
    if (camera.usbtype == ZORVEX_USBTYPE_CYUSB) InitTransfer(static_cast<CCyUSBDevice*>(d.handle.load()));
    d.vcamready = 0;
    d.agcpos = OPEN_GAIN_POSITION;
    d.aecpos = OPEN_EXPOSURE_US;
    d.meteringmask1 = nullptr;
    d.meteringmask2 = nullptr;
    d.liveX = 0;
    d.liveY = 0;
}

void probeControls(CYDEV& d, ZRVBASE& camera) {
    for (uint32_t j = 0; j < CONTROL_PROBE_COUNT; ++j) {
        if (camera.IsControlOffered(j) != ZORVEX_ERROR) d.controlavailable[j] = 1;
        d.controlrange[j].id = d.id;
    }
    for (uint32_t j = 0; j < CONTROL_PROBE_COUNT; ++j) {
        if (d.controlavailable[j] != 1) continue;
        ControlRange& range = d.controlrange[j];
        ReportedRange(camera, j, &range.min, &range.max, &range.step);
    }
    camera.IsColor = d.controlavailable[CAM_ISCOLOR];
}

// Connects the record's camera and fills the record; null when the camera
// refuses, or while the stream of an earlier opening still runs (its I/O
// thread keeps the record's stream fields).
void* openRecord(CYDEV& d) {
    ZRVBASE* camera = d.qcam.load();
    if (camera == nullptr) return nullptr;
    const std::lock_guard<TurnLock> hold(d.streamlock);
    const std::lock_guard<TurnLock> settings(d.settingslock);
    if (d.isopen.load() == 1) {
        // Connecting again would disturb the running camera.
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|already open");
        return d.handle.load();
    }
    void* handle = d.handle.load();
    if (d.Live.load() != 0 || d.ioThreadRunning.load() != 0) StopAsyQCamLive(handle);
    if (d.ioThreadRunning.load() != 0 || d.pcieThreadRunning.load() != 0) {
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|the stream of the last opening still runs");
        return nullptr;
    }
    // Only the bus's answer that the device is gone counts: a query that
    // fails otherwise is no removal.
    if (DeviceQueryError(d) == ERROR_DEVICE_NOT_CONNECTED) {
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|the camera is no longer connected");
        return nullptr;
    }
    const uint32_t connected = camera->ConnectCamera(d.winusbfile, &handle);
    d.handle = handle;
    if (connected != 0) return nullptr;
    resetForOpen(d);
    camera->programbits = 0;  // a new session starts at each mode's own depth
    camera->held.ForgetAll();
    camera->initfailed = 0;
    if (d.ioType.load() == ZORVEX_USBTYPE_PCIE) {
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|111111111111111111111111111111111111111111111111");
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|cydev[i].qcam->usbtype=%d", camera->usbtype);
        ZLOG("ZORVEX|ZORVEX|OpenZORVEX|111111111111111111111111111111111111111111111111");
    }
    if (camera->usbtype == ZORVEX_USBTYPE_CYUSB || camera->usbtype == ZORVEX_USBTYPE_WINUSB) prepareUsb(d, *camera);
    probeControls(d, *camera);
    d.opennotify = 2;  // the record's live-frame worker reports the two tables
    WakeZORVEXWorkers();
    return d.handle.load();
}

}  // namespace

extern "C" ZORVEX_API uint32_t GetZORVEXModel(const char* id, char* model) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXModel|START");
    if (id == nullptr || model == nullptr) return ZORVEX_ERROR;
    const char* dash = std::strrchr(id, '-');
    if (dash == nullptr) return ZORVEX_ERROR;
    const size_t length = static_cast<size_t>(dash - id);
    if (length >= ZORVEX_ID_LENGTH) return ZORVEX_ERROR;  // the caller's buffer holds 32 bytes
    std::memcpy(model, id, length);
    model[length] = '\0';
    return 0;
}

extern "C" ZORVEX_API zorvex_handle* OpenZORVEX(const char* id) {
    ZLOG("ZORVEX|ZORVEX|OpenZORVEX|START");
    if (id == nullptr) return nullptr;
    ZLOG("ZORVEX|ZORVEX|OpenZORVEX|camid=%s", id);
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        CYDEV& d = cydev[i];
        if (d.id[0] == '\0') continue;
        if (!sameId(d, id)) {
            ZLOG("ZORVEX|ZORVEX|OpenZORVEX|22222222222222222222error");
            continue;
        }
        // A hot-plug removal may release the record meanwhile: it waits for
        // the open, or the open passes over a record already retiring.
        const CameraUse use(i, d.handle.load());
        void* handle = use ? openRecord(d) : nullptr;
        if (handle != nullptr) return static_cast<zorvex_handle*>(handle);
    }
    return nullptr;
}

// On a worker (inside a callback) a close would wait for that worker's own
// read: refused at once.
extern "C" ZORVEX_API uint32_t CloseZORVEX(zorvex_handle* handle) {
    ZLOG("ZORVEX|ZORVEX|CloseZORVEX|START");
    if (OnFrameWorker()) {
        ZLOG("ZORVEX|ZORVEX|CloseZORVEX|not allowed in a callback on the library's worker");
        return ZORVEX_ERROR;
    }
    const uint32_t result = exportGuard<uint32_t>(handle, 0u, notChecked<uint32_t>(), answer(0u), [&](uint32_t index) {
        CYDEV& d = cydev[index];
        d.qcam->flagquit = 1;  // a read waiting for a frame ends at its next attempt
        uint32_t r;
        {
            const std::lock_guard<TurnLock> hold(d.streamlock);
            const std::lock_guard<TurnLock> settings(d.settingslock);
            r = d.qcam->DisConnectCamera(handle);
            d.qcam->held.ForgetAll();
            d.isopen = 0;
            d.isexposing = 0;
        }
        // No worker writes into the caller's buffers after the close.
        EndAsyncReads(d, ZORVEX_EVENT_LIVEFRAME, "CloseZORVEX");
        EndAsyncReads(d, ZORVEX_EVENT_SINGLEFRAME, "CloseZORVEX");
        return r;
    });
    ZLOG("ZORVEX|ZORVEX|CloseZORVEX|END return value=%d", result);
    return result;
}

extern "C" ZORVEX_API uint32_t InitZORVEX(zorvex_handle* handle) {
    ZLOG("ZORVEX|ZORVEX|InitZORVEX|START");
    return exportGuard<uint32_t>(handle, 0u, answer(ZORVEX_ERROR), notChecked<uint32_t>(), [&](uint32_t index) {
        ZLOG("ZORVEX|ZORVEX|InitZORVEX|ZORVEX_handle2index - index %d", index);
        ZLOG("ZORVEX|ZORVEX|InitZORVEX|will init ZORVEX");
        CYDEV& d = cydev[index];
        const StartStreamHold hold(index, *d.qcam.load());
        const std::lock_guard<TurnLock> settings(d.settingslock);
        uint32_t result = 0;
        if (d.isopen.load() == 1) {
            // Buffers the host cannot give fail the init; the starts ask for them again.
            const bool buffers = d.qcam->AllocImageBuffers() == 0;
            d.qcam->buffersmissing = buffers ? 0 : 1;
            if (!buffers) result = ZORVEX_ERROR;
            d.chipmemory = d.qcam->GetChipMemoryLength();  // what the stream reader's buffer takes
            const TransferWatch watch(d);
            const uint32_t r = d.qcam->InitChipRegs(handle);
            d.qcam->held.ForgetSettings(r == 0);  // the init programs the camera anew
            ZLOG("ZORVEX|ZORVEX|InitZORVEX|Camera Class: InitChipRegs ret=%d", r);
            // A class's own error is only logged; an init whose writes the
            // camera did not take is not one the program can capture after.
            // A stream refused its memory fails the init too, but the
            // starts ask for it again.
            if (watch.Checked(0u, "InitZORVEX") != 0) result = ZORVEX_ERROR;
            d.qcam->initfailed = watch.transfersFailed() ? 1 : 0;
        }
        ZLOG("ZORVEX|ZORVEX|InitZORVEX|END return value=%d", result);
        return result;
    });
}

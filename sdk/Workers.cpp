#include "sdk/Workers.h"

#include <atomic>

#include "platform/win32.h"
#include "core/CYDEV.h"
#include "sdk/Callbacks.h"
#include "sdk/CameraUse.h"
#include "sdk/Capture.h"
#include "sdk/LibraryThreads.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {

constexpr DWORD IDLE_POLL_MS = 20;
constexpr DWORD AFTER_FRAME_MS = 10;
constexpr DWORD AFTER_FAILED_FRAME_MS = 5;
constexpr DWORD BEFORE_TABLES_MS = 10;
constexpr DWORD BETWEEN_TABLES_MS = 5;
constexpr uint16_t REQUEST_LIVE = ZORVEX_EVENT_LIVEFRAME;
constexpr uint16_t REQUEST_SINGLE = ZORVEX_EVENT_SINGLEFRAME;
constexpr int32_t JUST_OPENED = 2;

// Per record and kind: started once, never again.
std::atomic<uint8_t> liveStarted[MAXDEVICE] = {};
std::atomic<uint8_t> singleStarted[MAXDEVICE] = {};

bool quitting() { return zcallback::quit.load() != 0; }

uint64_t address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Answers a request on a record whose camera object is gone.
void dropRequest(CYDEV& d, uint16_t request) {
    uint16_t expected = request;
    if (d.asyncrequest.compare_exchange_strong(expected, 0)) {
        FireZORVEXEvent(nullptr, ZORVEX_EVENT_NOCAMERA, 0, nullptr);
    }
}

// Reports the control tables of a camera just opened, once.
void reportOpen(CYDEV& d) {
    void* handle = d.handle.load();
    int32_t expected = JUST_OPENED;
    if (handle == nullptr || !d.opennotify.compare_exchange_strong(expected, 0)) return;
    Sleep(BEFORE_TABLES_MS);
    FireZORVEXEvent(handle, ZORVEX_EVENT_CONTROLAVAILABLE, address(d.controlavailable), nullptr);
    Sleep(BETWEEN_TABLES_MS);
    FireZORVEXEvent(handle, ZORVEX_EVENT_CONTROLRANGES, address(d.controlrange), nullptr);
}

// One live frame for a pending request, unless the camera is stopped
// (flagquit): then the request stays and the worker idles until it is
// cleared or the camera runs again, and never ends for it. The camera object
// is kept alive (release waits) from the flag's check to the end of the read.
void readLive(uint32_t index, CYDEV& d) {
    void* handle = d.handle.load();
    const CameraUse use(index, handle);
    if (!use || d.qcam.load()->flagquit.load() != 0) {
        Sleep(IDLE_POLL_MS);
        return;
    }
    AsyncBlock& b = d.asyncblock;
    if (GetZORVEXLiveFrameInternal(handle, &b.width, &b.height, &b.bpp, &b.channels, b.data) == 0) {
        FireZORVEXEvent(handle, ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, &b);
        Sleep(AFTER_FRAME_MS);
    } else {
        Sleep(AFTER_FAILED_FRAME_MS);
    }
}

void serveLive(uint32_t index, CYDEV& d) {
    if (d.qcam.load() == nullptr) {
        dropRequest(d, REQUEST_LIVE);
        Sleep(IDLE_POLL_MS);
    } else if (d.asyncrequest.load() != REQUEST_LIVE) {
        Sleep(IDLE_POLL_MS);
    } else {
        readLive(index, d);
    }
}

void readSingle(uint32_t index, CYDEV& d) {
    void* handle = d.handle.load();
    const CameraUse use(index, handle);
    if (!use) return;
    AsyncBlock& b = d.asyncblock;
    const uint32_t result = GetZORVEXSingleFrameInternal(handle, &b.width, &b.height, &b.bpp, &b.channels, b.data);
    FireZORVEXEvent(handle, ZORVEX_EVENT_SINGLEFRAME, result == 0 ? ZORVEX_SINGLEFRAME_OK : ZORVEX_SINGLEFRAME_FAILED,
                    &b);
    uint16_t served = REQUEST_SINGLE;
    d.asyncrequest.compare_exchange_strong(served, 0);  // a newer request of the other kind stays
}

void serveSingle(uint32_t index, CYDEV& d) {
    if (d.qcam.load() == nullptr) {
        dropRequest(d, REQUEST_SINGLE);
    } else if (d.asyncrequest.load() == REQUEST_SINGLE) {
        readSingle(index, d);
    }
    Sleep(IDLE_POLL_MS);
}

bool launch(void (*worker)(uint32_t), uint32_t index, std::atomic<uint8_t>& started) {
    if (started.load() != 0) return true;
    if (!StartLibraryThread([worker, index] { worker(index); })) return false;
    started = 1;
    return true;
}

}  // namespace

void LiveFrameThread(uint32_t index) {
    CYDEV& d = cydev[index];
    while (!quitting()) {
        serveLive(index, d);
        reportOpen(d);
    }
}

void SingleFrameThread(uint32_t index) {
    CYDEV& d = cydev[index];
    while (!quitting()) serveSingle(index, d);
}

uint32_t StartZORVEXWorkers() {
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        // No request is served before its worker runs: the block starts empty.
        if (liveStarted[i].load() == 0) cydev[i].asyncblock.data = nullptr;
        if (!launch(LiveFrameThread, i, liveStarted[i]) || !launch(SingleFrameThread, i, singleStarted[i])) {
            ZLOG("ZORVEX|ZORVEX|StartZORVEXWorkers|cannot start the workers of record %d", i);
            return ZORVEX_ERROR;
        }
    }
    return 0;
}

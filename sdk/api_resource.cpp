// Resource and discovery exports: start, scan, camera ids, release, quit.
#include <cstring>

#include "sdk/Callbacks.h"
#include "sdk/LibraryThreads.h"
#include "core/Log.h"
#include "sdk/Quit.h"
#include "sdk/Resource.h"
#include "sdk/Workers.h"

using namespace zresource;

namespace {
constexpr size_t CALLER_ID_BYTES = 32;
}  // namespace

extern "C" ZORVEX_API void SetZORVEXAutoDetectCamera(bool on) { autodetect = on ? 1 : 0; }

extern "C" ZORVEX_API uint32_t InitZORVEXResource(void) {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    // The first start runs the records' workers; one that fails leaves the
    // flag clear, so the next call starts the missing ones.
    if (started.load() == 0 && StartZORVEXWorkers() != 0) return ZORVEX_ERROR;
    if (autodetect.load() == 0) {
        InitZORVEXResourceInside();
        started = 1;
        return 0;
    }
    if (started.load() != 0) {
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResource|Already started");
        return 0;
    }
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResource|START");
    InitZORVEXResourceInside();
    numdev = ScanZORVEXInside();
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResource|numdev = %d", numdev.load());
    zcallback::quit = 0;
    if (!StartLibraryThread(HotPlugThread)) return ZORVEX_ERROR;
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResource|END");
    started = 1;
    return 0;
}

extern "C" ZORVEX_API uint32_t ScanZORVEX(void) {
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX");
    if (autodetect.load() != 0) {
        ScanZORVEXPCIE();
    } else {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|Call ScanZORVEXInside");
        ScanZORVEXInside();
    }
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|return numdev %d", numdev.load());
    return numdev.load();
}

extern "C" ZORVEX_API uint32_t GetZORVEXId(int32_t index, char* id) {
    ZLOG("ZORVEX|ZORVEX|GetZORVEXId|GetZORVEXId|START|index=%d", index);
    if (numdev.load() == 0 || id == nullptr) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXId|ZORVEX  GetZORVEXId|return ERROR");
        return ZORVEX_ERROR;
    }
    uint32_t i = static_cast<uint32_t>(index);
    for (uint32_t step = 0; step < MAXDEVICE; ++step, ++i) {
        if (i >= MAXDEVICE) return ZORVEX_ERROR;
        const CYDEV& d = cydev[i];
        ZLOG("ZORVEX|ZORVEX|GetZORVEXId|GetZORVEXId|index = %d  cydev[index].id= %.64s", i, d.id);
        if (d.id[0] == '\0') continue;
        ZLOG("ZORVEX|ZORVEX|GetZORVEXId|GetZORVEXId|#1|index=%d", i);
        // Every id fits the caller's 32 bytes with its terminator; the copy
        // is terminated whatever the record holds.
        std::strncpy(id, d.id, CALLER_ID_BYTES - 1);
        id[CALLER_ID_BYTES - 1] = '\0';
        ZLOG("ZORVEX|ZORVEX|GetZORVEXId|index=%d id=%s", i, id);
        return 0;
    }
    ZLOG("ZORVEX|ZORVEX|GetZORVEXId|ZORVEX  GetZORVEXId|return ERROR");
    return ZORVEX_ERROR;
}

// On a worker (inside a callback) release would wait for that worker's own
// read and then keep the camera alive: refused at once.
extern "C" ZORVEX_API uint32_t ReleaseZORVEXResource(void) {
    ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResource|START");
    if (OnFrameWorker()) {
        ZLOG("ZORVEX|ZORVEX|ReleaseZORVEXResource|not allowed in a callback on the library's worker");
        return ZORVEX_ERROR;
    }
    if (autodetect.load() == 0) return ReleaseZORVEXResourceinside();
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (cydev[i].bustype.load() == ZORVEX_USBTYPE_PCIE && cydev[i].qcam.load() != nullptr) {
            ReleaseZORVEXResourceOne(i);
        }
    }
    return 0;
}

extern "C" ZORVEX_API void ZORVEXQuit(void) { QuitLibrary(); }

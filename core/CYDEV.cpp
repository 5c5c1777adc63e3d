#include "core/CYDEV.h"

#include <cstring>

#include "core/FrameMemory.h"
#include "core/Log.h"

// Built in index order when the library loads, destroyed in reverse at unload.
CYDEV cydev[MAXDEVICE];
std::atomic<uint32_t> numdev{0};

// Every field keeps its zero initialiser; the embedded stream reader makes
// its slots and abort event, the frame queue starts without storage.
CYDEV::CYDEV() = default;

// The assembly buffer lives as long as the record; then the members go in
// reverse order: the frame queue's storage first, then the transfer slots'
// buffers.
CYDEV::~CYDEV() { FreeFrameMemory(rawData); }

uint32_t ZORVEX_handle2index(const void* handle) {
    if (handle == nullptr) return NO_RECORD;
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (cydev[i].handle.load() == handle) return i;
    }
    return NO_RECORD;
}

// Frees nothing: release frees the record's objects first, then resets it.
void ResetDeviceRecord(uint32_t index) {
    if (index >= MAXDEVICE) return;
    CYDEV& d = cydev[index];
    d.qcam = nullptr;
    d.chipmemory = 0;
    d.handle = nullptr;
    d.winusbfile = nullptr;
    d.isopen = 0;
    d.ioThreadRunning = 0;
    d.pcieThreadRunning = 0;
    d.pcieRecvTimeout = 500;
    d.pcieSendTimeout = 500;
    d.isexposing = 0;
    d.streammode = 0;
    d.present = 0;
    d.bustype = 0;
    d.vid = 0;
    d.pid = 0;
    std::memset(d.id, 0, sizeof d.id);
    d.status = CAMERA_LOSE;
    d.opennotify = 0;
    d.rawData = nullptr;
    d.rawDataCapacity = 0;  // describes rawData: a stale size would outlive the buffer
    d.asyncblock.data = nullptr;
    d.asyncrequest = 0;
    d.waitstart = 0;
    d.lastpoll = 0;
    d.lostlook = 0;
    d.readerstart = 0;
    std::memset(d.controlavailable, 0, sizeof d.controlavailable);
    for (ControlRange& r : d.controlrange) r = ControlRange{};
    d.winusbmodel = -1;
    std::memset(d.serial, 0, sizeof d.serial);
    d.hasserial = 0;
}

void getCameraList() {
    static const char* const stars = "ZORVEX|ZORVEX|getCameraList|********************************************************";
    ZLOG("%s", stars);
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        // The id is not trusted to be terminated within its 64 bytes.
        ZLOG("ZORVEX|ZORVEX|getCameraList|index= %d cydev[index].id = %.64s", static_cast<int>(i), cydev[i].id);
    }
    ZLOG("%s", stars);
}

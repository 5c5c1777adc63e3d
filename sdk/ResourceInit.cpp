// The PCIe card list and the reset of the device table.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32.h"
#include "core/Log.h"
#include "sdk/LostCamera.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "transport/PCIE.h"

namespace zresource {
std::atomic<uint8_t> autodetect{0};
std::atomic<uint8_t> started{0};
uint32_t pciecardcount = 0;
fpga_info pcieinfo = {};
ZRVPCIEDEVICE* pciecards[MAX_PCIE_CARDS] = {};
char scanidlist[MAXDEVICE][CAMERA_ID_BYTES] = {};

// Never destroyed: the hot-plug thread may still hold it while the process ends.
std::recursive_mutex& tableMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}
}  // namespace zresource

using namespace zresource;

int32_t PCIECardReady(ZRVPCIEDEVICE*) { return 0; }

namespace {

// The cards of an earlier listing go once no record uses them; a camera
// object still in use keeps its card.
void dropCards(bool inUse) {
    for (uint32_t c = 0; c < MAX_PCIE_CARDS; ++c) {
        if (!inUse) delete pciecards[c];
        pciecards[c] = nullptr;
    }
}

void openCards() {
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE call fpga_list");
    if (fpga_list(&pcieinfo) != 0) {
        pciecardcount = 0;
        return;
    }
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE fpga_list info.num_fpgas");
    pciecardcount = static_cast<uint32_t>(std::min<int32_t>(std::max(pcieinfo.num_fpgas, 0), MAX_PCIE_CARDS));
    for (uint32_t c = 0; c < pciecardcount; ++c) {
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|new ZRVPCIEDEVICE %d", c);
        auto* card = new (std::nothrow) ZRVPCIEDEVICE;
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE fpga_list info.id info.vid info.did info.channels %d %d %d "
             "%d",
             pcieinfo.id[c], pcieinfo.vid[c], pcieinfo.did[c], pcieinfo.channels[c]);
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE fpga_list info.name %.16s", pcieinfo.name[c]);
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE Open Device info.id[%d]", pcieinfo.id[c]);
        if (card == nullptr || card->Open(pcieinfo.id[c]) == nullptr) {
            ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE ERROR:open pcie card failur index=%d", c);
            delete card;
            continue;
        }
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE open pcie card succeed index=%d", c);
        PCIECardReady(card);
        pciecards[c] = card;
    }
}

}  // namespace

// Runs again on every InitZORVEXResource of the default mode: the cameras an
// earlier scan found are released first (an open one is disconnected), so
// none is dropped with its device, its threads or its card still running.
void InitZORVEXResourceInside() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|START");
    bool inUse = false;
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (RecordFilled(cydev[i])) inUse |= !ReleaseRecord(i, "InitZORVEXResourceInside", true);
    }
    dropCards(inUse);
    pciecardcount = 0;
    for (uint32_t c = 0; c < MAX_PCIE_CARDS; ++c) {
        ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|PCIE clear info structure %d", c);
    }
    std::memset(&pcieinfo, 0, sizeof pcieinfo);
    openCards();
    numdev = 0;
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|numdev set to 0");
    for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
    ZLOG("ZORVEX|ZORVEX|InitZORVEXResourceInside|END");
}

uint32_t FirstFreeRecord() {
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        if (!RecordFilled(cydev[i])) return i;
    }
    return NO_RECORD;
}

void RecountCameras() {
    uint32_t count = 0;
    for (const CYDEV& d : cydev) count += d.handle.load() != nullptr && d.qcam.load() != nullptr;
    numdev = count;
}

bool RecordDeviceGone(const CYDEV& d) {
    const uint8_t bus = d.bustype.load();
    if (d.qcam.load() == nullptr || (bus != ZORVEX_USBTYPE_CYUSB && bus != ZORVEX_USBTYPE_WINUSB)) return false;
    // A query the device refuses for another reason (a pipe it lacks, say)
    // leaves it where it is.
    const DWORD error = DeviceQueryError(d);
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_INVALID_HANDLE;
}

// An open camera stays until its caller closes it: the handle it holds
// keeps answering (with failures) rather than reaching a released record.
void DropGoneCameras(bool olderModels) {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    for (uint32_t i = 0; i < MAXDEVICE; ++i) {
        const CYDEV& d = cydev[i];
        const uint8_t bus = d.bustype.load();
        if (bus != ZORVEX_USBTYPE_CYUSB && (!olderModels || bus != ZORVEX_USBTYPE_WINUSB)) continue;
        if (!RecordFilled(d) || d.isopen.load() != 0 || !RecordDeviceGone(d)) continue;
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|camera %d is gone, its record is released", static_cast<int>(i));
        ReleaseRecord(i, "ScanZORVEX", false);
    }
    RecountCameras();
}

void SetWinUsbPipePolicies(void* handle, uint8_t bulkInPipe, const char* function) {
    UCHAR on = 1;
    if (!WinUsb_SetPipePolicy(handle, 0x01, AUTO_CLEAR_STALL, sizeof on, &on)) {
        ZLOG("ZORVEX|ZORVEX|%s|%s WinUsb_SetPipePolicy ep 0x01", function, function);
    }
    if (!WinUsb_SetPipePolicy(handle, bulkInPipe, AUTO_CLEAR_STALL, sizeof on, &on)) {
        ZLOG("ZORVEX|ZORVEX|%s|%s WinUsb_SetPipePolicy ep 0x%x", function, function, bulkInPipe);
    }
    if (!WinUsb_SetPipePolicy(handle, 0x02, AUTO_CLEAR_STALL, sizeof on, &on)) {
        ZLOG("ZORVEX|ZORVEX|%s|%s WinUsb_SetPipePolicy ep 0x02", function, function);
    }
}

// The full scan: PCIe cameras, then cameras on the CyUSB driver, then the
// older models on their own WinUSB drivers. A scan fills only free records
// and passes over cameras the table already holds, so scanning again adds
// the cameras plugged since and keeps the ones found before; a camera that
// left the bus goes from the table at the first scan after its close, so
// that one plugged in again is found anew.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/win32.h"
#include "sdk/CameraIdentify.h"
#include "sdk/Callbacks.h"
#include "core/Log.h"
#include "sdk/ModelFactory.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "transport/OldDriverDevice.h"
#include "transport/cyapi/CCyUSBDevice.h"

using namespace zresource;

namespace {

// Models whose id is their prefix alone.
constexpr uint32_t SERIAL_LESS_TYPES[] = {892, 898, 1001, 2001, 9009};

bool serialLess(uint32_t type) {
    return std::find(std::begin(SERIAL_LESS_TYPES), std::end(SERIAL_LESS_TYPES), type) != std::end(SERIAL_LESS_TYPES);
}

// Another CyUSB record holding the same camera: the same model and the same
// raw serial, or both without one. The id text drops digits of the serial,
// so it cannot tell two cameras apart.
uint32_t findDuplicate(uint32_t index, uint32_t type, const uint8_t* serial, bool hasSerial) {
    for (uint32_t j = 0; j < MAXDEVICE; ++j) {
        const CYDEV& other = cydev[j];
        const ZRVBASE* camera = other.qcam.load();
        if (j == index || camera == nullptr || other.bustype.load() != ZORVEX_USBTYPE_CYUSB) continue;
        if (static_cast<uint32_t>(camera->camtype) != type || (other.hasserial != 0) != hasSerial) continue;
        if (!hasSerial || std::memcmp(other.serial, serial, SERIAL_BYTES) == 0) return j;
    }
    return NO_RECORD;
}

void discardCyUsb(uint32_t index, CCyUSBDevice* device) {
    device->Close();
    delete device;
    delete cydev[index].qcam.exchange(nullptr);
    ResetDeviceRecord(index);
}

// One CyUSB device: identified, built and kept, or dropped. Answers whether
// a camera was added.
bool addCyUsbDevice(uint8_t number, uint32_t index) {
    CYDEV& d = cydev[index];
    auto* device = new (std::nothrow) CCyUSBDevice(nullptr, CYUSBDRV_GUID, false);
    if (device == nullptr) return false;
    device->Open(number);
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ScanZORVEX vid = %x pid = %x", device->VendorID, device->ProductID);
    if (DeviceIsCYUSBZORVEX(index, device->VendorID, device->ProductID) == 0) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|DeviceIsCYUSBZORVEX ERROR");
        discardCyUsb(index, device);
        return false;
    }
    const uint32_t type = ZORVEXSeriesMatch(index, device);
    if (type == NO_CAMERA_TYPE) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ZORVEXSeriesMatch ERROR");
        discardCyUsb(index, device);
        return false;
    }
    d.handle = device;
    if (InitZORVEXClass(type, index) != 0) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|InitZORVEXClass ERROR");
        discardCyUsb(index, device);
        return false;
    }
    char id[CAMERA_ID_BYTES];
    std::memcpy(id, d.id, sizeof id);
    ZRVBASE* camera = d.qcam.load();
    camera->usbtype = ZORVEX_USBTYPE_CYUSB;
    d.ioType = ZORVEX_USBTYPE_CYUSB;
    d.bustype = ZORVEX_USBTYPE_CYUSB;
    camera->is_superspeed = device->bSuperSpeed ? 1 : 0;
    uint8_t serial[SERIAL_BYTES] = {};
    const bool hasSerial = !serialLess(type) && GetIdFromUSBCam(device, id, serial) == 16;

    const uint32_t twin = findDuplicate(index, type, serial, hasSerial);
    if (twin != NO_RECORD) {
        ZLOG("ZORVEX|ZORVEX|ScanZORVEXInside()|SCAN in MAXDEVICE and found the id in cydev[] j=%d", twin);
        ReleaseRecord(index, "ScanZORVEXInside()", false);
        ZLOG("ZORVEX|ZORVEX|ScanZORVEXInside()|found, then ReleaseZORVEXResourceOne");
        return false;
    }
    ZLOG("ZORVEX|ZORVEX|ScanZORVEXInside()|not found then add a new id in cydev[] nid %d", index);
    std::memcpy(d.id, id, sizeof id);
    std::memcpy(d.serial, serial, sizeof d.serial);
    d.hasserial = hasSerial ? 1 : 0;
    ZLOG("ZORVEX|ZORVEX|ScanZORVEXInside()|not found then add a new id in cydev[]|id = %s", d.id);
    return true;
}

void scanCyUsb() {
    uint8_t count = 0;
    {
        CCyUSBDevice counter(nullptr, CYUSBDRV_GUID, true);
        count = counter.CountDevices();
    }
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ScanZORVEX Cyusb n = %d", count);
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|scanZORVEX CYUSB total device n =%d", count);
    for (uint32_t number = 0; number < count; ++number) {
        const uint32_t index = FirstFreeRecord();
        if (index == NO_RECORD) {
            ZLOG("ZORVEX|ZORVEX|ScanZORVEX|table full, %d CyUSB device(s) left out", count - number);
            return;
        }
        addCyUsbDevice(static_cast<uint8_t>(number), index);
    }
}

bool holdsWinUsbModel(int32_t model) {
    for (const CYDEV& d : cydev) {
        if (d.winusbmodel == model && d.bustype.load() == ZORVEX_USBTYPE_WINUSB && d.qcam.load() != nullptr) return true;
    }
    return false;
}

void scanWinUsb() {
    for (int32_t m = 0; m < OLD_DRIVER_MODEL_COUNT; ++m) {
        const char* model = OLD_DRIVER_MODELS[m];
        if (holdsWinUsbModel(m)) continue;
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ScanZORVEX Winusb try to connect %s", model);
        HANDLE file = nullptr;
        if (OpenOldDriverDevice(&file, GetOldDriverGuid(model)) != 0) continue;
        const uint32_t index = FirstFreeRecord();
        if (index == NO_RECORD) {
            ZLOG("ZORVEX|ZORVEX|ScanZORVEX|table full, %s left out", model);
            CloseOldDriverDevice(file);
            continue;
        }
        ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ScanZORVEX Winusb connect %s success", model);
        CYDEV& d = cydev[index];
        if (InitZORVEXClass(GetOldDriverCamType(model), index) != 0) {
            CloseOldDriverDevice(file);
            delete d.qcam.exchange(nullptr);
            ResetDeviceRecord(index);
            continue;
        }
        ZRVBASE* camera = d.qcam.load();
        camera->usbtype = ZORVEX_USBTYPE_WINUSB;
        d.bustype = ZORVEX_USBTYPE_WINUSB;
        d.ioType = ZORVEX_USBTYPE_WINUSB;
        d.winusbfile = file;
        d.winusbmodel = m;
        WINUSB_INTERFACE_HANDLE usb = nullptr;
        if (!WinUsb_Initialize(file, &usb)) {
            ZLOG("ZORVEX|ZORVEX|ScanZORVEX|WinUSB:WinUsb_Initialize error=%d\n", static_cast<int>(GetLastError()));
            CloseOldDriverDevice(file);
            delete d.qcam.exchange(nullptr);
            ResetDeviceRecord(index);
            continue;
        }
        d.handle = usb;
        SetWinUsbPipePolicies(usb, camera->bulkinep, "ScanZORVEX");
    }
}

// The ids of the cameras in table order, for the scan-finished event.
void reportScan() {
    if (numdev.load() == 0) return;
    std::memset(scanidlist, 0, sizeof scanidlist);
    uint32_t n = 0;
    for (const CYDEV& d : cydev) {
        if (d.handle.load() != nullptr && d.qcam.load() != nullptr) std::memcpy(scanidlist[n++], d.id, CAMERA_ID_BYTES);
    }
    FireZORVEXEvent(nullptr, ZORVEX_EVENT_SCANFINISHED, reinterpret_cast<uintptr_t>(scanidlist),
                    reinterpret_cast<void*>(static_cast<uintptr_t>(n)));
}

}  // namespace

uint32_t ScanZORVEXInside() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    numdev = 0;
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|START|numdev set to 0");
    DropGoneCameras(true);
    ScanZORVEXPCIE();
    scanCyUsb();
    RecountCameras();
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|ScanZORVEX Winusb current nid = %d", numdev.load());
    scanWinUsb();
    RecountCameras();
    ZLOG("ZORVEX|ZORVEX|ScanZORVEX|Scan  finished. Return nid=%d", numdev.load());
    reportScan();
    return numdev.load();
}

void ScanZORVEXCyUsb() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    DropGoneCameras(false);
    scanCyUsb();
    RecountCameras();
}

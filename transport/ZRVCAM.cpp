// Vendor control requests of one camera over its transport (CyUSB driver,
// WinUSB, PCIe tunnel) and the recovery after a failed CyUSB request.
#include "transport/ZRVCAM.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/PCIE.h"
#include "transport/TransferScope.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

constexpr uint16_t RECOVERY_VENDOR = 0x1618;
constexpr uint16_t RECOVERY_PRODUCTS[] = {
    0x007D, 0x0205, 0x0343, 0x0411, 0x0433, 0x2021, 0x4041, 0x4043, 0x4201, 0x4203, 0x6061,
    0xC129, 0xC164, 0xC166, 0xC168, 0xC175, 0xC179, 0xC184, 0xC225, 0xC248, 0xC269, 0xC291,
    0xC368, 0xC36A, 0xC412, 0xC414, 0xC462, 0xC493, 0xC534, 0xC551, 0xC601,
};
static_assert(std::size(RECOVERY_PRODUCTS) == 31, "recovery list");

struct VendorRequest {
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint8_t* data;
    uint16_t length;
};

// Failures of these requests never trigger a recovery: the filter wheel's
// reply (0xC3) and the GPS LED calibration requests (0xD9, 0xDA).
bool exemptFromRecovery(uint8_t request) { return request == 0xC3 || request == 0xD9 || request == 0xDA; }

// The wheel's reply does not come while it moves: its polls are expected to
// fail, and no call answers for them.
constexpr uint8_t WHEEL_REPLY = 0xC3;

// A failed request, reported to the calling thread's scope.
void noteFailed(const VendorRequest& r, bool in) {
    if (r.request != WHEEL_REPLY) TransferScope::NoteFailure(!in);
}

// The PCIe tunnel's data block and the reply area it fills.
constexpr size_t PCIE_DATA_BYTES = 64;
constexpr size_t PCIE_REPLY_BYTES = 80;

// What tells the four request methods apart: direction, the answer when no
// transport sets one, and their log texts (null: no line).
struct VendorForm {
    const char* name;
    bool in;
    uint32_t startValue;
    const char* notOpenLine;
    const char* cyusbError;   // CODE, request
    const char* winusbError;  // last error
    bool pcieTrace;
    bool pcieResult;  // answers by the PCIe exchange (else the start value)
};

constexpr VendorForm TXD = {"vendTXD", false, 0, nullptr,
                            "ZORVEX|ZRVCAM|vendTXD_Ex|TXD Transfer Error CODE=%d vendcommand=%x ",
                            "ZORVEX|ZRVCAM|vendTXD|WinUsb_ControlTransfer_Write %d", false, false};
constexpr VendorForm RXD = {"vendRXD", true, 0, nullptr,
                            "ZORVEX|ZRVCAM|vendRXD|RXD Transfer Error CODE=%d VendCommand %x ",
                            "ZORVEX|ZRVCAM|vendRXD|WinUsb_ControlTransfer_Read %d", false, false};
constexpr VendorForm TXD_EX = {"vendTXD_Ex", false, ZRVCAM_FAILED,
                               "ZORVEX|ZRVCAM|vendTXD_Ex|vendTXD_Ex dev_handle->IsOpen()",
                               "ZORVEX|ZRVCAM|vendTXD_Ex|TXD Transfer Error CODE=%d vendcommand=%x",
                               "ZORVEX|ZRVCAM|vendTXD_Ex|WinUsb_ControlTransfer_Write_Ex %d", true, true};
constexpr VendorForm RXD_EX = {"vendRXD_Ex", true, 0, nullptr,
                               "ZORVEX|ZRVCAM|vendRXD_Ex|RXD Transfer Error CODE=%d vendcommand=%x",
                               "ZORVEX|ZRVCAM|vendRXD_Ex|WinUsb_ControlTransfer_Read_Ex %d", false, true};

uint32_t cyusbRequest(ZRVCAM& cam, CCyUSBDevice* device, const VendorForm& form, const VendorRequest& r) {
    std::lock_guard<std::mutex> lock(cam.usbmutex);
    if (device == nullptr || !device->IsOpen()) {
        if (form.notOpenLine != nullptr) ZLOG("%s", form.notOpenLine);
        return ZRVCAM_FAILED;
    }
    bool ok = false;
    if (CCyControlEndPoint* ept = device->ControlEndPt.get()) {
        ept->target = 0;
        ept->requestType = 2;
        ept->requestCode = r.request;
        ept->value = r.value;
        ept->index = r.index;
        LONG moved = r.length;
        ok = form.in ? ept->ReadRequest(r.data, moved) : ept->WriteRequest(r.data, moved);
    }
    if (ok) return 0;
    ZLOG(form.cyusbError, 0, r.request);
    noteFailed(r, form.in);
    if (exemptFromRecovery(r.request)) return 0;
    return cam.vendErrorRecovery(device);
}

uint32_t winusbRequest(ZRVCAM& cam, WINUSB_INTERFACE_HANDLE usb, const VendorForm& form, const VendorRequest& r) {
    std::lock_guard<std::mutex> lock(cam.usbmutex);
    const WINUSB_SETUP_PACKET setup{static_cast<UCHAR>(form.in ? 0xC0 : 0x40), r.request, r.value, r.index,
                                    r.length};
    ULONG moved = 0;
    if (WinUsb_ControlTransfer(usb, setup, r.data, r.length, &moved, nullptr)) return 0;
    ZLOG(form.winusbError, static_cast<int>(GetLastError()));
    noteFailed(r, form.in);
    return form.startValue;
}

// The tunnel carries at most 64 bytes out and 80 in: longer requests are cut
// to fit (and logged) instead of overrunning the fixed blocks. The forms that
// report a result answer by the exchange: 0 when it completed (the camera
// took the request), failure when it did not.
uint32_t pcieRequest(ZRVCAM& cam, ZRVPCIEHANDLE* camera, const VendorForm& form, const VendorRequest& r) {
    if (camera == nullptr) {
        ZLOG("ZORVEX|ZRVCAM|%s|PCIE camera handle is null", form.name);
        return ZRVCAM_FAILED;
    }
    if (form.pcieTrace) ZLOG("ZORVEX|ZRVCAM|vendTXD_Ex|PCIE VendCommand START");
    uint8_t block[PCIE_DATA_BYTES] = {};
    uint8_t reply[PCIE_REPLY_BYTES] = {};
    const size_t room = form.in ? sizeof reply : sizeof block;
    const size_t n = std::min<size_t>(r.length, room);
    if (n < r.length) ZLOG("ZORVEX|ZRVCAM|%s|PCIE length %d cut to %d", form.name, r.length, static_cast<int>(n));
    bool completed = false;
    if (form.in) {
        VendCommand(camera, r.request, r.index, r.value, 1, block, reply, &completed);
        if (n > 0) std::memcpy(r.data, reply, n);
    } else {
        if (n > 0) std::memcpy(block, r.data, n);
        VendCommand(camera, r.request, r.index, r.value, static_cast<uint16_t>(n), block, reply, &completed);
    }
    if (form.pcieTrace) ZLOG("ZORVEX|ZRVCAM|vendTXD_Ex|PCIE VendCommand END");
    if (!completed) noteFailed(r, form.in);
    if (!form.pcieResult) return form.startValue;
    return completed ? 0 : ZRVCAM_FAILED;
}

uint32_t vendorRequest(ZRVCAM& cam, void* handle, const VendorForm& form, const VendorRequest& r) {
    const uint8_t type = cam.usbtype;
    if (type != ZORVEX_USBTYPE_CYUSB && type != ZORVEX_USBTYPE_WINUSB && type != ZORVEX_USBTYPE_PCIE) {
        return form.startValue;
    }
    if (r.data == nullptr && r.length > 0) {
        ZLOG("ZORVEX|ZRVCAM|%s|ERROR no buffer for %d bytes", form.name, r.length);
        return ZRVCAM_FAILED;
    }
    if (!form.in && TransferScope::WritesStopped()) {
        ZLOG("ZORVEX|ZRVCAM|%s|req 0x%x not sent: a transfer of this call failed", form.name, r.request);
        return ZRVCAM_FAILED;
    }
    if (type == ZORVEX_USBTYPE_CYUSB) return cyusbRequest(cam, static_cast<CCyUSBDevice*>(handle), form, r);
    if (type == ZORVEX_USBTYPE_WINUSB) return winusbRequest(cam, handle, form, r);
    return pcieRequest(cam, static_cast<ZRVPCIEHANDLE*>(handle), form, r);
}

}  // namespace

ZRVCAM::ZRVCAM() = default;

ZRVCAM::~ZRVCAM() = default;

void ZRVCAM::closeCamera() { ZLOG("ZORVEX|ZRVCAM|closeCamera"); }

uint32_t ZRVCAM::vendTXD(void* handle, uint8_t request, uint8_t* data, uint16_t length) {
    ZLOG("ZORVEX|ZRVCAM|vendTXD|req:0x%x", request);
    return vendorRequest(*this, handle, TXD, {request, 0, 0, data, length});
}

uint32_t ZRVCAM::vendRXD(void* handle, uint8_t request, uint8_t* buffer, uint16_t length) {
    ZLOG("ZORVEX|ZRVCAM|vendRXD|VendRequest %x", request);
    return vendorRequest(*this, handle, RXD, {request, 0, 0, buffer, length});
}

uint32_t ZRVCAM::vendTXD_Ex(void* handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                            uint16_t length) {
    return vendorRequest(*this, handle, TXD_EX, {request, value, index, data, length});
}

uint32_t ZRVCAM::vendRXD_Ex(void* handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                            uint16_t length) {
    return vendorRequest(*this, handle, RXD_EX, {request, value, index, buffer, length});
}

uint32_t ZRVCAM::vendErrorRecovery(CCyUSBDevice* device) {
    uint32_t result = ZRVCAM_FAILED;
    const bool listed = usbtype == ZORVEX_USBTYPE_CYUSB && device != nullptr &&
                        device->VendorID == RECOVERY_VENDOR &&
                        std::find(std::begin(RECOVERY_PRODUCTS), std::end(RECOVERY_PRODUCTS),
                                  device->ProductID) != std::end(RECOVERY_PRODUCTS);
    if (listed) {
        Beep(4000, 100);
        ZLOG("ZORVEX|ZRVCAM|vendErrorRecovery|run recovery");
        device->ResetDevice();
        ZLOG("ZORVEX|ZRVCAM|vendErrorRecovery|ept->reset");
        if (device->ControlEndPt) device->ControlEndPt->ResetPipe();
        result = 0;
    }
    ZLOG("ZORVEX|ZRVCAM|****************************************");
    ZLOG("ZORVEX|ZRVCAM|****************************************");
    ZLOG("ZORVEX|ZRVCAM|************vendErrorRecovery***********");
    ZLOG("ZORVEX|ZRVCAM|****************************************");
    ZLOG("ZORVEX|ZRVCAM|****************************************");
    return result;
}

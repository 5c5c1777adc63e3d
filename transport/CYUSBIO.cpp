// The record-level side of the transfer ring: binding a CyUSB camera's device
// to its record's ring, and the calls that end a wait on it.
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

bool InitTransfer(CCyUSBDevice* device) {
    if (device == nullptr) return false;
    const uint32_t index = ZORVEX_handle2index(device);
    if (index == NO_RECORD) return false;
    UsbStreamReader* reader = cydev[index].asyncio.load();
    if (reader == nullptr || reader == releasedStreamReader()) return false;
    CCyBulkEndPoint* endpoint = device->BulkInEndPt;
    if (endpoint == nullptr) return false;
    // The driver then passes each 512 KiB request whole.
    endpoint->SetTransferSize(USB_TRANSFER_SIZE);
    reader->device = device;
    return true;
}

void AbortTransfer(UsbStreamReader* reader) {
    ZLOG("ZORVEX|CYUSBIO|AbortTransfer|AbortTransfer");
    QUsbAbortWait(reader);
}

// No stream format signals here: the I/O thread calls it on its way out and
// it only leaves a trace in the log.
void StopTransfer(uint32_t index) { ZLOG("ZORVEX|CYUSBIO|StopTransfer|StopTransfer"); }

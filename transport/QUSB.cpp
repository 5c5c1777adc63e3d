#include "transport/QUSB.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace {

// Cameras whose ring recovers by a port reset; every other camera resets and
// aborts its streaming pipe.
constexpr uint16_t PORT_RESET_PRODUCTS[] = {0x0921, 0x0931, 0x0941, 0x1623, 0x1633, 0x1651,
                                            0x1671, 0x2951, 0x6953, 0x8323, 0x9001, 0xA815};

constexpr DWORD SINGLE_WAIT_MS = 10000;
// An aborted transfer comes back at once; a driver that lost the abort is
// asked again every round. After the last round the transfer is left to the
// driver (its slot stays pending and unused) rather than freed under it.
constexpr DWORD RECLAIM_ROUND_MS = 100;
constexpr int RECLAIM_ROUNDS = 50;

// A camera that is gone refuses every transfer at once, so the ring would
// recover again and again. After a recovery whose transfers were refused (or
// after a few failed rounds in a row) the ring pauses on the abort event, a
// little longer each round, before it waits again.
constexpr uint32_t ROUNDS_BEFORE_PAUSE = 3;
constexpr DWORD FIRST_PAUSE_MS = 10;
constexpr DWORD LONGEST_PAUSE_MS = 500;

CCyUSBDevice* deviceOf(const UsbStreamReader* reader) {
    if (reader == nullptr || reader == releasedStreamReader()) return nullptr;
    return reader->device.load();
}

CCyUSBEndPoint* streamEndpoint(const UsbStreamReader* reader) {
    CCyUSBDevice* device = deviceOf(reader);
    return device != nullptr ? device->BulkInEndPt : nullptr;
}

// Makes the slot's USB_TRANSFER_SIZE bytes before its first transfer, their
// pages present (written once here): otherwise each page faults in as the
// driver fills it, and a stream's first frames wait for the ring's hundreds
// of faults while the camera's data is there. False when they cannot be had.
bool haveBuffer(UsbTransferSlot& slot) {
    if (slot.buffer) return true;
    slot.buffer.reset(new (std::nothrow) uint8_t[USB_TRANSFER_SIZE]);
    if (slot.buffer) std::memset(slot.buffer.get(), 0, USB_TRANSFER_SIZE);
    return slot.buffer != nullptr;
}

// The driver has given the transfer back (completed, failed or refused).
bool ended(const UsbTransferSlot& slot) {
    return __atomic_load_n(&slot.overlapped.Internal, __ATOMIC_ACQUIRE) != STATUS_PENDING;
}

bool begin(UsbTransferSlot& slot, CCyUSBEndPoint* endpoint, uint32_t length) {
    if (slot.context != nullptr || slot.overlapped.hEvent == nullptr || !haveBuffer(slot)) return false;
    slot.context = endpoint->BeginDataXfer(slot.buffer.get(), static_cast<LONG>(length), &slot.overlapped);
    // Counted once the transfer is pending: a look that finds the count
    // moved never finds the old transfer's end (QUsbEndedTransfers).
    slot.begins.fetch_add(1);
    // A request refused at submission (or never made) signals nothing; the
    // waiter must still see it as ended. One the driver took signals its own
    // completion: a signal of ours could come first, let the waiter go on and
    // begin the next transfer, and the completion's own signal would then
    // wake that transfer's wait while it is still pending.
    const DWORD submitted = endpoint->lastError;
    const bool taken = submitted == ERROR_IO_PENDING || submitted == ERROR_SUCCESS;
    if (slot.context == nullptr || (!taken && ended(slot))) SetEvent(slot.overlapped.hEvent);
    return slot.context != nullptr;
}

// Finishes an ended transfer and frees its context; a transfer the driver
// still owns is left alone (false).
bool finish(UsbTransferSlot& slot, CCyUSBEndPoint* endpoint, uint32_t* bytes) {
    *bytes = 0;
    if (slot.context == nullptr || !ended(slot)) return false;
    LONG length = static_cast<LONG>(USB_TRANSFER_SIZE);
    const bool ok = endpoint->FinishDataXfer(slot.buffer.get(), length, &slot.overlapped, slot.context);
    slot.context = nullptr;
    if (ok) *bytes = std::min(static_cast<uint32_t>(std::max<LONG>(length, 0)), USB_TRANSFER_SIZE);
    return ok;
}

// Waits until the driver gives the slot's transfer back, aborting the pipe
// again each round it does not. False when the driver keeps it.
bool settle(UsbTransferSlot& slot, CCyUSBEndPoint* endpoint) {
    for (int round = 0; !ended(slot); ++round) {
        if (WaitForSingleObject(slot.overlapped.hEvent, RECLAIM_ROUND_MS) == WAIT_OBJECT_0 && ended(slot)) break;
        if (round == RECLAIM_ROUNDS) {
            ZLOG("ZORVEX|QUSB|settle|transfer still pending after the abort, slot left to the driver");
            return false;
        }
        endpoint->AbortPipe();
    }
    return true;
}

// Takes a pending transfer back and finishes it; the caller aborted the
// pipe first.
void reclaim(UsbTransferSlot& slot, CCyUSBEndPoint* endpoint) {
    uint32_t bytes = 0;
    if (slot.context != nullptr && settle(slot, endpoint)) finish(slot, endpoint, &bytes);
}

void reclaimAll(UsbStreamReader* reader, CCyUSBEndPoint* endpoint) {
    for (UsbTransferSlot& slot : reader->slots) reclaim(slot, endpoint);
}

// The begin and resume forms of the single transfer differ only in their log line.
bool beginSingle(UsbStreamReader* reader, uint32_t length, const char* logLine) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    ZLOG("%s", logLine);
    if (length > USB_TRANSFER_SIZE) return false;
    return begin(reader->slots[0], endpoint, length);
}

// Queues every slot; answers whether the driver refused any (at submission,
// or completed it there with an error).
bool queueAll(UsbStreamReader* reader, CCyUSBEndPoint* endpoint) {
    bool refused = false;
    for (UsbTransferSlot& slot : reader->slots) {
        const bool begun = begin(slot, endpoint, USB_TRANSFER_SIZE);
        refused = refused || !begun ||
                  (endpoint->lastError != ERROR_IO_PENDING && endpoint->lastError != ERROR_SUCCESS);
    }
    reader->current = -1;
    return refused;
}

// Only the first round of a run of failures logs; the run's length is
// logged when it ends.
bool quiet(const UsbStreamReader* reader) { return reader->failedRounds > 1; }

void endFailureRun(UsbStreamReader* reader) {
    if (reader->failedRounds > 1) {
        ZLOG("ZORVEX|QUSB|QUsbWaitForData|%u failed rounds in a row", reader->failedRounds);
    }
    reader->failedRounds = 0;
}

// The pause after a failed round; the abort event ends it early and stays
// signalled for the wait it is meant for.
void pauseAfterFailure(UsbStreamReader* reader, bool refused) {
    if (!refused && reader->failedRounds < ROUNDS_BEFORE_PAUSE) return;
    const uint32_t doublings = std::min<uint32_t>(reader->failedRounds - 1, 16);
    const DWORD pause = std::min<DWORD>(FIRST_PAUSE_MS << doublings, LONGEST_PAUSE_MS);
    const DWORD woken = WaitForSingleObject(reader->abortEvent, pause);
    if (woken == WAIT_OBJECT_0) {
        SetEvent(reader->abortEvent);
    } else if (woken == WAIT_FAILED) {
        Sleep(pause);  // no abort event: the pause cannot be cut short
    }
}

// A streaming transfer failed. The reset or abort comes first, so that every
// other transfer ends; only then are they finished and queued again, so no
// completion can land in a slot that is already queued anew. Answers whether
// the driver refused the transfers queued anew.
bool recover(UsbStreamReader* reader, CCyUSBDevice* device, CCyUSBEndPoint* endpoint) {
    const uint16_t product = device->ProductID;
    const bool logged = !quiet(reader);
    if (std::find(std::begin(PORT_RESET_PRODUCTS), std::end(PORT_RESET_PRODUCTS), product) !=
        std::end(PORT_RESET_PRODUCTS)) {
        if (logged) ZLOG("ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 1");
        device->ResetDevice();
    } else {
        if (logged) ZLOG("ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2");
        endpoint->ResetPipe();
        if (logged) ZLOG("ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2|FINISH RESET");
        endpoint->AbortPipe();
        if (logged) ZLOG("ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2|FINISH ABORT");
    }
    reclaimAll(reader, endpoint);
    reader->recoveries.fetch_add(1);
    return queueAll(reader, endpoint);
}

}  // namespace

bool QUsbBeginReadRawData(UsbStreamReader* reader) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    ZLOG("ZORVEX|QUSB|QUsbBeginReadRawData|QUsbBeginReadRawData");
    // A cancel aimed at an earlier single read must not end the stream's
    // first wait; a stop clears Live before it signals, so none is lost.
    ResetEvent(reader->abortEvent);
    reader->failedRounds = 0;
    if (std::any_of(std::begin(reader->slots), std::end(reader->slots),
                    [](const UsbTransferSlot& s) { return s.context != nullptr; })) {
        endpoint->AbortPipe();
        reclaimAll(reader, endpoint);
    }
    queueAll(reader, endpoint);
    return true;
}

bool QUsbWaitForData(UsbStreamReader* reader, uint8_t** buffer, uint32_t* length) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    const int next = (reader->current + 1) % USB_TRANSFER_SLOTS;
    UsbTransferSlot& slot = reader->slots[next];
    const HANDLE objects[2] = {reader->abortEvent, slot.overlapped.hEvent};
    // Any answer but the slot's own (the abort, or a wait that cannot work
    // because an event is missing) ends the wait.
    const DWORD woken = WaitForMultipleObjects(2, objects, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0 + 1) {
        if (woken == WAIT_OBJECT_0) {
            ZLOG("ZORVEX|QUSB|QUsbWaitForData|QUsbWaitForData Exit");
            return false;
        }
        // A wait that fails at once would fail again at once.
        ++reader->failedRounds;
        if (!quiet(reader)) ZLOG("ZORVEX|QUSB|QUsbWaitForData|QUsbWaitForData Exit");
        pauseAfterFailure(reader, true);
        return false;
    }
    reader->current = next;
    uint32_t bytes = 0;
    if (finish(slot, endpoint, &bytes)) {
        endFailureRun(reader);
        if (buffer != nullptr) *buffer = slot.buffer.get();
        if (length != nullptr) *length = bytes;
        return true;
    }
    ++reader->failedRounds;
    pauseAfterFailure(reader, recover(reader, deviceOf(reader), endpoint));
    return false;
}

UsbRingMark QUsbEndedTransfers(const UsbStreamReader* reader) {
    UsbRingMark mark{};
    if (deviceOf(reader) == nullptr) return mark;
    for (int i = 0; i < USB_TRANSFER_SLOTS; ++i) {
        const UsbTransferSlot& slot = reader->slots[i];
        // The count first: a slot begun again after it no longer reads ended.
        mark.begins[i] = slot.begins.load();
        mark.ended[i] = mark.begins[i] != 0 && ended(slot);
    }
    return mark;
}

bool QUsbTakenIn(const UsbStreamReader* reader, const UsbRingMark& mark) {
    if (deviceOf(reader) == nullptr) return true;
    for (int i = 0; i < USB_TRANSFER_SLOTS; ++i) {
        if (mark.ended[i] && reader->slots[i].begins.load() == mark.begins[i]) return false;
    }
    return true;
}

bool QUsbNextEnded(const UsbStreamReader* reader) {
    if (deviceOf(reader) == nullptr) return true;
    return ended(reader->slots[(reader->current + 1) % USB_TRANSFER_SLOTS]);
}

bool QUsbStreamFailing(const UsbStreamReader* reader) {
    return reader != nullptr && reader != releasedStreamReader() && quiet(reader);
}

bool QUsbResumeRawDataRead(UsbStreamReader* reader) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    if (reader->current < 0) return true;
    return begin(reader->slots[reader->current], endpoint, USB_TRANSFER_SIZE);
}

bool QUsbAbortWait(UsbStreamReader* reader) {
    if (deviceOf(reader) == nullptr) return false;
    ZLOG("ZORVEX|QUSB|QUsbAbortWait|QUsbAbortWait");
    if (!SetEvent(reader->abortEvent)) ZLOG("ZORVEX|QUSB|QUsbAbortWait|SetEvent failed");
    return true;
}

bool QUsbStopReadRawData(UsbStreamReader* reader) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    ZLOG("ZORVEX|QUSB|QUsbStopReadRawData|QUsbStopReadRawData");
    endFailureRun(reader);
    endpoint->AbortPipe();
    reclaimAll(reader, endpoint);
    reader->current = -1;
    return true;
}

bool QUsbBeginReadRawDataSingle(UsbStreamReader* reader, uint32_t length) {
    return beginSingle(reader, length, "ZORVEX|QUSB|QUsbBeginReadRawDataSingle|QUsbBeginReadRawData");
}

bool QUsbResumeRawDataReadSingle(UsbStreamReader* reader, uint32_t length) {
    return beginSingle(reader, length, "ZORVEX|QUSB|QUsbResumeRawDataReadSingle|QUsbResumeRawDataRead");
}

// The wait also ends on the abort event, so that a cancel takes effect at
// once: the transfer is aborted and given back, and the call answers false
// with no data. A time-out aborts the transfer and waits for it before the
// slot's buffer is zero-filled and handed out.
bool QUsbWaitForDataSingle(UsbStreamReader* reader, uint8_t** buffer, uint32_t* length, uint32_t expected) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    ZLOG("ZORVEX|QUSB|QUsbWaitForDataSingle|QUsbWaitForData");
    UsbTransferSlot& slot = reader->slots[0];
    if (!haveBuffer(slot)) return false;
    if (buffer != nullptr) *buffer = slot.buffer.get();
    if (length != nullptr) *length = 0;
    expected = std::min(expected, USB_TRANSFER_SIZE);

    uint32_t bytes = 0;
    bool ok = false;
    if (slot.context != nullptr) {
        const HANDLE objects[2] = {reader->abortEvent, slot.overlapped.hEvent};
        const DWORD woken = WaitForMultipleObjects(2, objects, FALSE, SINGLE_WAIT_MS);
        if (woken != WAIT_OBJECT_0 + 1 && woken != WAIT_TIMEOUT) {
            endpoint->AbortPipe();
            reclaim(slot, endpoint);
            ZLOG("ZORVEX|QUSB|QUsbWaitForDataSingle|QUsbWaitForData Exit");
            return false;
        }
        if (woken == WAIT_TIMEOUT) endpoint->AbortPipe();
        if (!settle(slot, endpoint)) return false;  // the driver still writes into the buffer
        ok = finish(slot, endpoint, &bytes);
    }
    if (!ok) {
        endpoint->ResetPipe();
        endpoint->AbortPipe();
        ZLOG("ZORVEX|QUSB|QUsbWaitForDataSingle|FinishDataXfer ERROR detected,Try to recover");
        Beep(4000, 100);
        std::memset(slot.buffer.get(), 0, expected);
        bytes = expected;
        reader->lostSingles.fetch_add(1);
    }
    if (length != nullptr) *length = bytes;
    return true;
}

uint32_t QUsbLostSingles(const UsbStreamReader* reader) {
    return reader != nullptr && reader != releasedStreamReader() ? reader->lostSingles.load() : 0;
}

bool QUsbStopReadRawDataSingle(UsbStreamReader* reader) {
    CCyUSBEndPoint* endpoint = streamEndpoint(reader);
    if (endpoint == nullptr) return false;
    ZLOG("ZORVEX|QUSB|QUsbStopReadRawDataSingle|QUsbStopReadRawData");
    endpoint->AbortPipe();
    reclaim(reader->slots[0], endpoint);
    return true;
}

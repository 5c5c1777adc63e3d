// The CyUSB transfer ring of a record (UsbStreamReader): streaming with
// sixteen queued transfers, and single transfers on slot 0.
#pragma once

#include <cstdint>

#include "core/UsbStreamReader.h"

// Streaming.
bool InitTransfer(CCyUSBDevice* device);
bool QUsbBeginReadRawData(UsbStreamReader* reader);
bool QUsbWaitForData(UsbStreamReader* reader, uint8_t** buffer, uint32_t* length);
// The I/O thread's: the transfer QUsbWaitForData waits for next has ended
// (its wait would answer at once).
bool QUsbNextEnded(const UsbStreamReader* reader);
bool QUsbResumeRawDataRead(UsbStreamReader* reader);
bool QUsbAbortWait(UsbStreamReader* reader);
bool QUsbStopReadRawData(UsbStreamReader* reader);
// The streaming transfers the driver has handed back by now, and the count
// of transfers begun in each slot then. The I/O thread has taken in their
// bytes once it has begun each of those slots again (QUsbTakenIn; true for
// no reader).
struct UsbRingMark {
    uint32_t begins[USB_TRANSFER_SLOTS];
    bool ended[USB_TRANSFER_SLOTS];
};
UsbRingMark QUsbEndedTransfers(const UsbStreamReader* reader);
bool QUsbTakenIn(const UsbStreamReader* reader, const UsbRingMark& mark);
// The stream is in a run of failed rounds past its first (whose lines the
// ring logs alone); the I/O thread then logs none either.
bool QUsbStreamFailing(const UsbStreamReader* reader);
void AbortTransfer(UsbStreamReader* reader);
void StopTransfer(uint32_t index);

// Single transfers (at most USB_TRANSFER_SIZE bytes each).
bool QUsbBeginReadRawDataSingle(UsbStreamReader* reader, uint32_t length);
bool QUsbWaitForDataSingle(UsbStreamReader* reader, uint8_t** buffer, uint32_t* length, uint32_t expected);
bool QUsbResumeRawDataReadSingle(UsbStreamReader* reader, uint32_t length);
bool QUsbStopReadRawDataSingle(UsbStreamReader* reader);
// Single transfers handed out zero-filled after a failure since the reader
// was made (0 for no reader).
uint32_t QUsbLostSingles(const UsbStreamReader* reader);

// Whether a single transfer came back zero-filled since it was made: a
// frame read with such a block in it has lost that block, and what follows
// sits one block early.
class LostSingleWatch {
public:
    explicit LostSingleWatch(const UsbStreamReader* reader) : reader_(reader), at_(QUsbLostSingles(reader)) {}
    bool any() const { return QUsbLostSingles(reader_) != at_; }

private:
    const UsbStreamReader* const reader_;
    const uint32_t at_;
};

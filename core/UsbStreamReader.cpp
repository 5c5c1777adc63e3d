#include "core/UsbStreamReader.h"

UsbTransferSlot::UsbTransferSlot() : buffer(new uint8_t[USB_TRANSFER_SIZE]) {
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

// The buffer goes with the slot; its event stays open until the process ends.
UsbTransferSlot::~UsbTransferSlot() = default;

// A failed CreateEventA leaves a null abort event: the waits on it then fail.
UsbStreamReader::UsbStreamReader() : abortEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

UsbStreamReader::~UsbStreamReader() = default;

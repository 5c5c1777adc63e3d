#include "core/UsbStreamReader.h"

// The buffer comes with the slot's first transfer (the ring makes it): every
// record has a reader, and most never stream.
UsbTransferSlot::UsbTransferSlot() { overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// The buffer goes with the slot; its event stays open until the process ends.
UsbTransferSlot::~UsbTransferSlot() = default;

// A failed CreateEventA leaves a null abort event: the waits on it then fail.
UsbStreamReader::UsbStreamReader() : abortEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

UsbStreamReader::~UsbStreamReader() = default;

// The CyUSB transfer ring of one device record: sixteen 512 KiB bulk-IN
// transfers kept queued on the camera's streaming endpoint, and the
// single-transfer form (slot 0) used by the frame readers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/win32.h"

class CCyUSBDevice;

constexpr int USB_TRANSFER_SLOTS = 16;
constexpr uint32_t USB_TRANSFER_SIZE = 0x80000;

struct UsbTransferSlot {
    UsbTransferSlot();
    ~UsbTransferSlot();
    UsbTransferSlot(const UsbTransferSlot&) = delete;
    UsbTransferSlot& operator=(const UsbTransferSlot&) = delete;

    OVERLAPPED overlapped{};        // its event: manual reset, not signalled
    PUCHAR context = nullptr;       // pending transfer context; null = nothing pending
    std::unique_ptr<uint8_t[]> buffer;  // USB_TRANSFER_SIZE bytes
    // Transfers begun in the slot (read by any thread): the I/O thread
    // begins the next once it has taken in the last one's bytes.
    std::atomic<uint32_t> begins{0};
};

struct UsbStreamReader {
    UsbStreamReader();
    ~UsbStreamReader();
    UsbStreamReader(const UsbStreamReader&) = delete;
    UsbStreamReader& operator=(const UsbStreamReader&) = delete;

    std::atomic<CCyUSBDevice*> device{nullptr};
    UsbTransferSlot slots[USB_TRANSFER_SLOTS];
    HANDLE abortEvent = nullptr;  // auto reset, not signalled; null when it could not be made
    int current = -1;             // slot completed last; -1 = none

    // Streaming rounds that failed since the last transfer that delivered
    // (the I/O thread's alone), and the recoveries since the reader was made
    // (read by any thread).
    uint32_t failedRounds = 0;
    std::atomic<uint32_t> recoveries{0};
    // Single transfers that failed and were handed out zero-filled: a frame
    // reader that counts them knows a block of its frame is lost.
    std::atomic<uint32_t> lostSingles{0};
};

// The value a released record leaves in CYDEV::asyncio.
inline UsbStreamReader* releasedStreamReader() {
    return reinterpret_cast<UsbStreamReader*>(static_cast<intptr_t>(-1));
}

#include "transport/PCIEIO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"

namespace {

constexpr uint32_t DDR_LEVEL_WANTED = 0x1000000;  // 16 MiB: more than one whole block
// Between DDR polls: a stalled camera must not flood channel 0, and a stop
// must be seen soon.
constexpr DWORD DDR_POLL_PAUSE_MS = 5;
// A card that does not answer (lost) is polled less and less often, as the
// USB ring retries a lost camera.
constexpr DWORD LOST_FIRST_PAUSE_MS = 10;
constexpr DWORD LOST_LONGEST_PAUSE_MS = 500;
constexpr uint64_t LIVE_TIMEOUT_FACTOR = 4;
constexpr uint64_t SINGLE_SEND_FACTOR = 40;
constexpr uint64_t SINGLE_RECV_FACTOR = 50;
constexpr DWORD SINGLE_RESET_PAUSE_MS = 10;
constexpr uint32_t HEAD_DUMP_LINES = 17;

std::atomic<uint32_t> fifoFullDrops{0};
std::atomic<uint32_t> shortBlockDrops{0};

ZRVPCIEHANDLE* CameraOf(void* handle) { return static_cast<ZRVPCIEHANDLE*>(handle); }

// The DDR level; `answered` tells whether every register read had its reply.
uint32_t DdrLevel(void* handle, bool* answered) {
    *answered = false;
    ZRVPCIEHANDLE* camera = CameraOf(handle);
    if (!PcieCameraUsable(camera)) return 0;
    uint32_t total = 0;
    bool all = true;
    for (uint8_t n = 6; n <= 9; ++n) {
        bool one = false;
        total += uint32_t{ReadCameraRegister(camera, n, &one)} << (8 * (n - 6));
        all = all && one;
    }
    total *= 8u;
    *answered = all;
    ZLOG("ZORVEX|PCIEIO|GetPCIESingleDDRNumber|total = %d", total);
    return total;
}

// Sleeps `ms`, in short steps so that a stop is seen soon.
void PauseWhileLive(const CYDEV& d, DWORD ms) {
    for (DWORD slept = 0; slept < ms && d.Live.load() != 0; slept += DDR_POLL_PAUSE_MS) Sleep(DDR_POLL_PAUSE_MS);
}

// Waits until more than 16 MiB wait in the DDR (true) or the stream is
// stopped (false).
bool WaitForDdrLevel(void* handle, const CYDEV& d) {
    DWORD lostPause = 0;
    for (;;) {
        if (d.Live.load() == 0) return false;
        bool answered = false;
        if (DdrLevel(handle, &answered) > DDR_LEVEL_WANTED) return true;
        ZLOG("ZORVEX|PCIEIO|Sleep100");
        lostPause = answered ? 0 : std::min(std::max(lostPause * 2, LOST_FIRST_PAUSE_MS), LOST_LONGEST_PAUSE_MS);
        PauseWhileLive(d, answered ? DDR_POLL_PAUSE_MS : lostPause);
    }
}

// Puts a received live block into the FIFO. Only whole blocks go in: a
// short one would break the FIFO's block alignment, and a block that finds
// no room would overwrite one the reader has not taken.
void DeliverBlock(ZRVPCIEHANDLE* camera, const uint8_t* block, int32_t words) {
    if (words < static_cast<int32_t>(PCIE_BLOCK_WORDS)) {
        const uint32_t drops = shortBlockDrops.fetch_add(1) + 1;
        ZLOG("ZORVEX|PCIEIO|PCIEThread|short block dropped recvd = %d drops %d", words, drops);
        return;
    }
    PCIEFrameFifo* fifo = camera->fifo;
    if (fifo != nullptr && fifo->Put(block, PCIE_BLOCK_BYTES)) return;
    const uint32_t drops = fifoFullDrops.fetch_add(1) + 1;
    ZLOG("ZORVEX|PCIEIO|PCIEThread|fifo full, block dropped valid = %d drops %d",
         fifo != nullptr ? fifo->GetValidLen() : 0, drops);
}

// The block a single frame is received into: the one the live reading
// thread receives into, made at the first use and kept, so that no frame
// maps fresh memory. None while a stream's threads run: they own the card's
// data channel and the block.
uint8_t* SingleFrameBlock(ZRVPCIEHANDLE* camera, const CYDEV& d) {
    if (d.pcieThreadRunning.load() != 0 || d.ioThreadRunning.load() != 0) {
        ZLOG("ZORVEX|PCIEIO|QPCIEReadForDatasingle|live video still reads the card, no single frame");
        return nullptr;
    }
    PCIEFrameFifo* fifo = CameraFifo(camera);
    return fifo != nullptr && fifo->MakeReceiveBlock() ? fifo->ReceiveBlock() : nullptr;
}

int32_t ReceiveSingleBlock(ZRVPCIEHANDLE* camera, uint8_t* block, uint64_t timeoutMs, uint64_t got) {
    const int32_t words = camera->card->Recv(camera->data_ch, block, PCIE_BLOCK_WORDS, timeoutMs);
    ZLOG("ZORVEX|PCIEIO|InitSyncQCamSingle|recvd %d recvd_tmp %d len %d", words, static_cast<int>(got),
         static_cast<int>(timeoutMs));
    return words;
}

}  // namespace

uint32_t PcieFifoFullDrops() { return fifoFullDrops.load(); }
uint32_t PcieShortBlockDrops() { return shortBlockDrops.load(); }

void PCIEDumpHead(const char* prefix, const uint8_t* block, uint32_t length) {
    ZLOG("%sffffffffffffffffffffffffffffffffffffffffffffffffff", prefix);
    for (uint32_t line = 0; line < HEAD_DUMP_LINES; ++line) {
        char text[16 * 3 + 1] = {};
        size_t used = 0;
        for (uint32_t i = line * 16; i < line * 16 + 16 && i < length; ++i) {
            used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, "%02x ", block[i]));
        }
        ZLOG("%s%s", prefix, text);
    }
    ZLOG("%seeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", prefix);
}

bool QPCIEReadForData(void* handle, uint8_t* destination, uint32_t* length) {
    if (length != nullptr) *length = 0;
    ZRVPCIEHANDLE* camera = CameraOf(handle);
    PCIEFrameFifo* fifo = camera != nullptr ? camera->fifo : nullptr;
    const uint32_t valid = fifo != nullptr ? fifo->GetValidLen() : 0;
    ZLOG("ZORVEX|PCIEIO|QPCIEReadForData|pData->GetValidLen() = %d\n", valid);
    if (valid >= PCIE_BLOCK_BYTES && destination != nullptr) {
        uint32_t n = 0;
        fifo->Get(destination, &n);
        if (length != nullptr) *length = n;
        return n > 0;
    }
    Sleep(2);
    return false;
}

bool StartPCIEThread(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD || !PcieCameraUsable(CameraOf(handle))) return false;
    cydev[index].pcieThreadRunning = 1;
    try {
        std::thread(PCIEThread, handle).detach();
    } catch (const std::system_error&) {
        cydev[index].pcieThreadRunning = 0;
        return false;
    }
    return true;
}

void PCIEThread(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    CYDEV& d = cydev[index];
    d.pcieThreadRunning = 1;
    ZRVPCIEHANDLE* camera = CameraOf(handle);
    uint8_t* block = PcieCameraUsable(camera) && camera->fifo != nullptr ? camera->fifo->ReceiveBlock() : nullptr;
    if (block != nullptr) {
        ResetCard(camera);
        SendStartCommand(camera, d.pcieSendTimeout.load());
        while (WaitForDdrLevel(handle, d)) {
            const int32_t words = camera->card->Recv(camera->data_ch, block, PCIE_BLOCK_WORDS,
                                                     uint64_t{d.pcieRecvTimeout.load()} * LIVE_TIMEOUT_FACTOR);
            if (d.Live.load() == 0) break;
            ZLOG("ZORVEX|PCIEIO|PCIEThread|recvd = %d", words);
            if (words > 0) {
                ZLOG("ZORVEX|PCIEIO|PCIEThread|%x %x %x %x %x %x %x", block[0], block[1], block[2], block[3], block[4],
                     block[5], block[6]);
                DeliverBlock(camera, block, words);
            }
            SendStartCommand(camera, uint64_t{d.pcieSendTimeout.load()} * LIVE_TIMEOUT_FACTOR);
        }
    }
    ZLOG("ZORVEX|PCIEIO|PCIEThread|exit");
    d.pcieThreadRunning = 0;
}

uint32_t GetPCIESingleDDRNumber(void* handle) {
    bool answered = false;
    return DdrLevel(handle, &answered);
}

int32_t InitSyncQCamSingle(void* handle, int32_t x, int32_t y, int32_t depth) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return -1;
    // Computed in 64 bits: the product overflows 32 bits for the largest sensors.
    const int64_t frameLen = int64_t{depth} * y * x / 8;
    if (x < 0 || y < 0 || depth < 0 || frameLen > INT32_MAX) {
        ZLOG("ZORVEX|PCIEIO|InitSyncQCamSingle|frame %d x %d x %d refused", x, y, depth);
        return -1;
    }
    CYDEV& d = cydev[index];
    if (x != d.liveX.load() || y != d.liveY.load() || depth != d.liveDepth.load()) {
        ZLOG("ZORVEX|PCIEIO|InitSyncQCamSingle|InitSyncQCamSingle %d", depth);
        d.liveX = x;
        d.liveY = y;
        d.liveDepth = depth;
    }
    d.frameLen = static_cast<int32_t>(frameLen);
    if (d.ioType.load() == ZORVEX_USBTYPE_PCIE) {
        std::memcpy(d.syncHead, PCIE_HEAD_PATTERN, PCIE_PATTERN_BYTES);
        std::memcpy(d.syncTail, PCIE_TAIL_PATTERN, PCIE_PATTERN_BYTES);
        d.syncLen = PCIE_PATTERN_BYTES;
        d.endinglen = 16;
        d.headerLen = 0;
        d.headFound = 0;
        d.tailFound = 0;
    }
    ZLOG("ZORVEX|PCIEIO|InitSyncQCamSingle|InitSyncQCamSingle return 0");
    return 0;
}

bool QPCIEReadForDatasingle(void* handle, uint8_t* destination, uint32_t expected, const std::atomic<uint8_t>* stop) {
    ZRVPCIEHANDLE* camera = CameraOf(handle);
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD || !PcieCameraUsable(camera) || destination == nullptr) return false;
    CYDEV& d = cydev[index];
    uint8_t* const b = SingleFrameBlock(camera, d);
    if (b == nullptr) return false;
    d.headFound = 0;
    d.tailFound = 0;
    const uint64_t frameLen = static_cast<uint64_t>(std::max(d.frameLen.load(), 0));
    const uint32_t headLen = static_cast<uint32_t>(std::min(std::max(d.endinglen, 0), 16));
    // The destination holds the frame and one block more; the read needs the
    // frame and its tail.
    const uint64_t capacity = frameLen + PCIE_BLOCK_BYTES;
    const uint64_t needed = std::min(std::max<uint64_t>(expected, frameLen + PCIE_PATTERN_BYTES), capacity);
    const uint64_t sendTimeout = uint64_t{d.pcieSendTimeout.load()} * SINGLE_SEND_FACTOR;
    const uint64_t recvTimeout = uint64_t{d.pcieRecvTimeout.load()} * SINGLE_RECV_FACTOR;

    ResetCard(camera);
    Sleep(SINGLE_RESET_PAUSE_MS);
    SendStartCommand(camera, sendTimeout);
    ZLOG("ZORVEX|PCIEIO|InitSyncQCamSingle|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    uint64_t got = 0;  // image bytes copied, from the head block on
    int32_t words = ReceiveSingleBlock(camera, b, recvTimeout, got);
    for (;;) {
        if (stop != nullptr && stop->load() == 1) return false;
        if (words < static_cast<int32_t>(PCIE_BLOCK_WORDS)) {
            ZLOG("ZORVEX|PCIEIO|QPCIEReadForDatasingle|short block recvd %d", words);
            return false;
        }
        const uint8_t* from = b;
        uint64_t n = PCIE_BLOCK_BYTES;
        if (d.headFound == 0) {
            ZLOG("ZORVEX|PCIEIO||QPCIEReadForDatasingle|%x %x %x %x %x %x %x", b[0], b[1], b[2], b[3], b[4], b[5],
                 b[6]);
            if (std::memcmp(b, d.syncHead, PCIE_PATTERN_BYTES) != 0) {
                // A block before the frame: the next one comes without a new start command.
                words = ReceiveSingleBlock(camera, b, recvTimeout, got);
                continue;
            }
            PCIEDumpHead("ZORVEX|PCIEIO|QPCIEReadForDatasingle|", b, PCIE_BLOCK_BYTES);
            d.headFound = 1;
            from += headLen;
            n -= headLen;
        }
        n = std::min(n, capacity - got);
        std::memcpy(destination + got, from, n);
        got += n;
        if (got >= needed) {
            ZLOG("ZORVEX|PCIEIO|QPCIEReadForDatasingle|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
            if (d.tailFound != 0) return true;
            const uint8_t* t = destination + frameLen;
            ZLOG("ZORVEX|PCIEIO|QPCIEReadForDatasingle|%x %x %x %x %x %x %x", t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
            if (std::memcmp(t, d.syncTail, PCIE_PATTERN_BYTES) != 0) return false;
            d.tailFound = 1;
            return true;
        }
        SendStartCommand(camera, sendTimeout);
        words = ReceiveSingleBlock(camera, b, recvTimeout, got);
    }
}

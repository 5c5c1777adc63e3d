// The stream reader's calls: format and geometry, start, frame reads, stop,
// and the I/O thread that feeds the frame parsers.
#include "transport/CMOSDLL.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/Clock.h"
#include "core/CYDEV.h"
#include "core/FrameMemory.h"
#include "core/Log.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/PCIEIO.h"
#include "transport/QUSB.h"
#include "transport/TransferScope.h"

namespace {

constexpr uint32_t NO_FRAME = 0xFFFFFFFFu;
constexpr uint32_t STOP_FAILED = 0xFFFFFFFFu;
constexpr uint64_t PADDED_FRAME_UNIT = 0x80000;
// A restart waits here for every change of settings: the poll is short.
constexpr DWORD STOP_POLL_MS = 1;
// Every step of an I/O thread is bounded once its stream is stopped; a
// thread that takes longer is left running and keeps its record's claim.
constexpr double THREAD_END_WAIT_MS = 120000;
// Fresh queue pages the I/O thread writes at a time while it waits: a few
// milliseconds on a virtual machine, which a stop waits out at most.
constexpr uint32_t TOUCH_STEP = 0x40000;
// The I/O thread takes in a transfer in far less; one held up longer leaves
// what it has not taken in to come after the drop.
constexpr double TAKE_IN_WAIT_MS = 500;

struct FormatEntry {
    uint16_t vendor;
    uint16_t product;
    int32_t format;
};

constexpr FormatEntry FORMATS[] = {
    {0x1618, 0x0921, 355}, {0x1618, 0x0951, 355}, {0x1618, 0x0941, 359}, {0x1618, 0x0931, 359},
    {0x1618, 0x0175, 900}, {0x1618, 0xC175, 900}, {0x1618, 0x0179, 910}, {0x1618, 0xC179, 910},
    {0x1618, 0x0186, 931}, {0x1618, 0x0205, 933}, {0x1618, 0xC401, 933}, {0x1618, 0x4201, 933},
    {0x1618, 0x4041, 933}, {0x1618, 0x2021, 933}, {0x1618, 0xC551, 933}, {0x1618, 0x4203, 933},
    {0x1618, 0x6061, 933}, {0x1618, 0xC601, 933}, {0x1618, 0xC412, 933}, {0x1618, 0xC414, 933},
    {0x1618, 0xC269, 933}, {0x1618, 0x0411, 933}, {0x1618, 0x0433, 933}, {0x1618, 0x0343, 933},
    {0x1618, 0x4043, 933}, {0x1618, 0xC534, 933}, {0x1618, 0xC493, 933}, {0x1618, 0x0225, 920},
    {0x1618, 0xC225, 920}, {0x1618, 0x0291, 934}, {0x1618, 0xC291, 934}, {0x1618, 0xC164, 934},
    {0x1618, 0x0463, 934}, {0x1618, 0xC166, 936}, {0x1618, 0xC368, 937}, {0x1618, 0x5301, 937},
    {0x1618, 0xC295, 937}, {0x1618, 0xC248, 937}, {0x1618, 0xC168, 937}, {0x1618, 0xC129, 937},
    {0x1618, 0xC36A, 937}, {0x1618, 0xC12B, 937}, {0x1618, 0xC184, 938}, {0x1618, 0x1623, 200},
    {0x1618, 0x8311, 201}, {0x1618, 0x8323, 202}, {0x1618, 0x2951, 203}, {0x1618, 0x1671, 204},
    {0x1618, 0xA815, 205}, {0x1618, 0x1633, 206}, {0x1618, 0x1651, 207}, {0x1618, 0x9001, 208},
    {0x1618, 0x6953, 299}, {0x6618, 0x4043, 933}, {0x6618, 0xC414, 933}, {0x6618, 0xC603, 933},
};

constexpr uint8_t AA_ENDING[4] = {0xAA, 0x11, 0xCC, 0xEE};
constexpr uint8_t EE_ENDING[4] = {0xEE, 0x11, 0xDD, 0x22};

// The pattern fields of a stream, set together.
struct StreamPattern {
    uint8_t head[16] = {};
    uint8_t tail[8] = {};
    int32_t syncLen = 0;
    int32_t endinglen = 0;
    int32_t headerLen = 0;
};

bool paddedFormat(int32_t format) { return format >= 200 && format <= 299; }

// The CCD stream formats send frames padded to whole 512 KiB transfers.
uint64_t frameLength(int32_t format, int32_t x, int32_t y, int32_t depth) {
    const uint64_t bytes = uint64_t(depth) * uint64_t(y) * uint64_t(x) / 8;
    if (!paddedFormat(format)) return bytes;
    return (bytes + PADDED_FRAME_UNIT - 1) / PADDED_FRAME_UNIT * PADDED_FRAME_UNIT;
}

StreamPattern currentPattern(const CYDEV& d) {
    StreamPattern p;
    std::memcpy(p.head, d.syncHead, sizeof p.head);
    std::memcpy(p.tail, d.syncTail, sizeof p.tail);
    p.syncLen = d.syncLen;
    p.endinglen = d.endinglen;
    p.headerLen = d.headerLen;
    return p;
}

// WinUSB records (and formats outside the table's ranges) keep what they had.
StreamPattern patternFor(int32_t format, int32_t ioType, const CYDEV& d) {
    StreamPattern p;
    if ((format >= 200 && format <= 299) || (format >= 350 && format <= 400)) {
        std::memcpy(p.head, AA_ENDING, sizeof AA_ENDING);
        p.syncLen = 4;
        p.endinglen = 5;
    } else if (format >= 900 && format <= 999 && ioType == ZORVEX_USBTYPE_CYUSB) {
        std::memcpy(p.head, EE_ENDING, sizeof EE_ENDING);
        p.syncLen = 4;
        p.endinglen = 4;
    } else if (format >= 900 && format <= 999 && ioType == ZORVEX_USBTYPE_PCIE) {
        std::memcpy(p.head, PCIE_HEAD_PATTERN, sizeof PCIE_HEAD_PATTERN);
        std::memcpy(p.tail, PCIE_TAIL_PATTERN, sizeof PCIE_TAIL_PATTERN);
        p.syncLen = 8;
        p.endinglen = 16;
    } else {
        return currentPattern(d);
    }
    return p;
}

void applyPattern(CYDEV& d, const StreamPattern& p) {
    std::memcpy(d.syncHead, p.head, sizeof d.syncHead);
    std::memcpy(d.syncTail, p.tail, sizeof d.syncTail);
    d.syncLen = p.syncLen;
    d.endinglen = p.endinglen;
    d.headerLen = p.headerLen;
}

bool defaultLauncher(std::function<void()> body, uintptr_t* id) {
    try {
        std::thread thread(std::move(body));
        *id = static_cast<uintptr_t>(thread.native_handle());
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::atomic<IoThreadLauncher> launcher{defaultLauncher};

// Per record: streams started, the queue's put count when the last one
// started, and the start the consumer last read in. A start never touches
// the queue's counters (a consumer may be inside a read); the first read
// after it drops, from the consumer's side, what the queue held before the
// start, so no frame of an earlier stream comes out and none of the new
// one is lost.
std::atomic<uint32_t> startGeneration[MAXDEVICE];
std::atomic<uint32_t> startPutCount[MAXDEVICE];
std::atomic<uint32_t> generationRead[MAXDEVICE];

// Per record: whether its last set-up was refused the memory of its buffers
// (no stream starts then, since frames would be cut by an earlier one's
// length or not at all). The call that set it up answers for the refusal as
// for a transfer the camera did not take.
std::atomic<bool> memoryMissing[MAXDEVICE];

// Per record: set-up, start and stop of the stream run one at a time, so a
// stop never waits for a thread that a start made meanwhile. Taken last by
// any thread and never by an I/O thread.
std::recursive_mutex streamMutex[MAXDEVICE];

// Polls until `done`; false past `ms`. The deadline is as long in real time
// as on the clock: what is waited for is the I/O thread's work on the host,
// which a clock run faster does not hurry.
template <class Done>
bool waitUntil(Done done, double ms) {
    const double until = platform::clock::nowMs() + ms;
    const auto realUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(ms));
    while (!done()) {
        if (platform::clock::nowMs() >= until && std::chrono::steady_clock::now() >= realUntil) return false;
        Sleep(STOP_POLL_MS);
    }
    return true;
}

bool waitForEnd(const std::atomic<uint8_t>& running) {
    return waitUntil([&running] { return running.load() == 0; }, THREAD_END_WAIT_MS);
}

// The record whose I/O thread runs on this thread (NO_RECORD elsewhere).
thread_local uint32_t ioThreadRecord = NO_RECORD;

// Made at the first set-up and kept with the camera: every later set-up
// empties it and reuses its pages. A reading thread that outlived its stop's
// deadline still writes into it, so it is left alone then (the start that
// follows fails on the thread's claim).
bool allocateFifo(const CYDEV& d, void* handle) {
    PCIEFrameFifo* fifo = CameraFifo(static_cast<ZRVPCIEHANDLE*>(handle));
    if (fifo == nullptr) return false;
    if (d.pcieThreadRunning.load() != 0 || d.ioThreadRunning.load() != 0) return fifo->GetSize() > 0;
    return fifo->Allocate(PCIE_FIFO_SIZE);
}

// The assembly buffer is sized by the camera and kept for the record's life;
// a frame that would not fit makes it grow (only while no stream runs), as
// the parser must never write past it.
bool ensureRawData(CYDEV& d, uint64_t needed) {
    if (d.rawData != nullptr && d.rawDataCapacity >= needed) return true;
    const uint64_t size = std::max<uint64_t>(d.chipmemory.load(), needed);
    uint8_t* buffer = NewFrameMemory(size);
    if (buffer == nullptr) {
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|rawData of %llu bytes not allocated",
             static_cast<unsigned long long>(size));
        return false;
    }
    FreeFrameMemory(d.rawData);
    d.rawData = buffer;
    d.rawDataCapacity = size;
    return true;
}

// Sets the record up for a stream; only while no I/O thread runs.
int32_t prepareStream(uint32_t index, void* handle, int32_t x, int32_t y, int32_t depth, int32_t framesize) {
    CYDEV& d = cydev[index];
    ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive x = %d y = %d depth = %d framesize = %d", x, y, depth,
         framesize);
    GetAsyQCamFrameFormat(handle);
    const int32_t format = d.frameFormat.load();
    if (format == -1) return -1;
    if (x <= 0 || y <= 0 || depth <= 0) {
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|bad geometry");
        return -1;
    }
    const uint64_t frameLen = frameLength(format, x, y, depth);
    if (frameLen > INT32_MAX) {
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|frame of %llu bytes is too large",
             static_cast<unsigned long long>(frameLen));
        return -1;
    }
    const StreamPattern pattern = patternFor(format, d.ioType.load(), d);
    const uint64_t assembled =
        frameLen + uint64_t(std::max(pattern.headerLen, 0)) + uint64_t(std::max(pattern.endinglen, 0));
    const bool buffers =
        ensureRawData(d, assembled) && (d.ioType.load() != ZORVEX_USBTYPE_PCIE || allocateFifo(d, handle));
    memoryMissing[index] = !buffers;
    if (!buffers) {
        TransferScope::NoteRefusedMemory();
        return -1;
    }
    if (x != d.liveX.load() || y != d.liveY.load() || depth != d.liveDepth.load()) {
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive %d", depth);
        d.liveX = x;
        d.liveY = y;
        d.liveDepth = depth;
    }
    d.frameLen = static_cast<int32_t>(frameLen);
    applyPattern(d, pattern);
    ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive return 0");
    return 0;
}

void usbStream(uint32_t index) {
    CYDEV& d = cydev[index];
    UsbStreamReader* reader = d.asyncio.load();
    if (!QUsbBeginReadRawData(reader)) {
        ZLOG("ZORVEXRD|CMOSDLL|IoThread|QUsbBeginReadRawData failed");
        return;
    }
    while (d.Live.load() == 1) {
        // Idle until the next transfer ends: the queue's pages the next frame
        // lands on are written first, a step at a time.
        const uint32_t frameLength = static_cast<uint32_t>(std::max(d.frameLen.load(), 0));
        if (!QUsbNextEnded(reader) && d.imagequeue.TouchAhead(frameLength, TOUCH_STEP)) continue;
        uint8_t* data = nullptr;
        uint32_t length = 0;
        if (QUsbWaitForData(reader, &data, &length)) {
            ZLOG("ZORVEXRD|CMOSDLL|IoThread|l = %d", length);
            if (length > 0) QCamImageParsing(index, data, length);
            QUsbResumeRawDataRead(reader);
        } else if (d.Live.load() == 1 && !QUsbStreamFailing(reader)) {
            // A wait the stop aborted is no failure of the stream.
            ZLOG("ZORVEXRD|CMOSDLL|IoThread|QUsbWaitForData RETURN ERROR!");
        }
    }
    ZLOG("ZORVEXRD|CMOSDLL|IoThread|#2");
    QUsbStopReadRawData(reader);
    StopTransfer(index);
}

void pcieStream(void* handle, uint32_t index) {
    CYDEV& d = cydev[index];
    if (!StartPCIEThread(handle)) ZLOG("ZORVEXRD|CMOSDLL|IoThread|StartPCIEThread failed");
    PCIEFrameFifo* fifo = static_cast<ZRVPCIEHANDLE*>(handle)->fifo;
    uint8_t* block = fifo != nullptr ? fifo->TakeBlock() : nullptr;
    if (block == nullptr) ZLOG("ZORVEXRD|CMOSDLL|IoThread|no block buffer");
    while (block != nullptr && d.Live.load() == 1) {
        uint32_t length = 0;
        if (QPCIEReadForData(handle, block, &length) && length > 0) QPCIECamImageParsing(index, block, length);
        ZLOG("ZORVEXRD|CMOSDLL|IoThread|l = %d", length);
    }
    ZLOG("ZORVEXRD|CMOSDLL|IoThread|#2");
}

// The only producer of the record's frame queue while the stream runs.
void IoThread(void* handle, uint32_t index) {
    CYDEV& d = cydev[index];
    if (ZORVEX_handle2index(handle) == index) {
        ioThreadRecord = index;
        const int32_t ioType = d.ioType.load();
        if (ioType == ZORVEX_USBTYPE_CYUSB) {
            usbStream(index);
        } else if (ioType == ZORVEX_USBTYPE_PCIE) {
            pcieStream(handle, index);
        }
        ioThreadRecord = NO_RECORD;
    }
    ZLOG("ZORVEXRD|CMOSDLL|IoThread|#3");
    // Logged before the flag falls: a stop that saw it fall finds the line.
    ZLOG("ZORVEXRD|CMOSDLL|IoThread|IoThread exit");
    d.ioThreadRunning = 0;
}

}  // namespace

void SetIoThreadLauncher(IoThreadLauncher replacement) {
    launcher = replacement != nullptr ? replacement : defaultLauncher;
}

void ReleaseAsyQCamBuffer(uint32_t index) {
    if (index >= MAXDEVICE) return;
    FreeFrameMemory(cydev[index].rawData);
    cydev[index].rawData = nullptr;
    cydev[index].rawDataCapacity = 0;
    memoryMissing[index] = false;
}

void GetAsyQCamFrameFormat(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    CYDEV& d = cydev[index];
    d.frameFormat = -1;
    for (const FormatEntry& f : FORMATS) {
        if (f.vendor == d.vid && f.product == d.pid) {
            d.frameFormat = f.format;
            return;
        }
    }
}

// A new geometry never reaches a running I/O thread: a live stream with a
// different geometry is stopped, set up and started again; the same
// geometry leaves it running untouched.
int32_t InitAsyQCamLive(void* handle, int32_t x, int32_t y, int32_t depth, int32_t framesize) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return -1;
    CYDEV& d = cydev[index];
    const std::lock_guard<std::recursive_mutex> hold(streamMutex[index]);
    if (d.Live.load() == 0) return prepareStream(index, handle, x, y, depth, framesize);
    if (x == d.liveX.load() && y == d.liveY.load() && depth == d.liveDepth.load()) {
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive x = %d y = %d depth = %d framesize = %d", x, y, depth,
             framesize);
        ZLOG("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive return 0");
        return 0;
    }
    if (StopAsyQCamLive(handle) == STOP_FAILED) return -1;  // refused on the record's own I/O thread
    const int32_t prepared = prepareStream(index, handle, x, y, depth, framesize);
    if (prepared != 0) return prepared;
    return BeginAsyQCamLive(handle) ? 0 : -1;
}

bool BeginAsyQCamLive(void* handle, bool atFrameStart) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return false;
    CYDEV& d = cydev[index];
    const std::lock_guard<std::recursive_mutex> hold(streamMutex[index]);
    ZLOG("ZORVEX|CMOSDLL|BeginAsyQCamLive| START");
    if (d.Live.load() == 1) return true;
    if (memoryMissing[index].load()) {
        ZLOG("ZORVEX|CMOSDLL|BeginAsyQCamLive|the stream has no buffers");
        return false;
    }
    // Claims the record's I/O thread; a thread that has not ended yet (or a
    // concurrent start) keeps it.
    uint8_t idle = 0;
    if (!d.ioThreadRunning.compare_exchange_strong(idle, 1)) {
        ZLOG("ZORVEX|CMOSDLL|BeginAsyQCamLive|I/O thread still running");
        return d.Live.load() == 1;
    }
    // No producer runs here. Counted before Live is set: a read that sees
    // the new stream live sees the new start too.
    startPutCount[index].store(d.imagequeue.m_nIn.load());
    startGeneration[index].fetch_add(1);
    d.RawDataLen = atFrameStart || paddedFormat(d.frameFormat.load()) ? 0 : -1;
    d.headFound = 0;
    d.tailFound = 0;
    d.Live = 1;
    uintptr_t id = 0;
    if (!launcher.load()([handle, index] { IoThread(handle, index); }, &id)) {
        d.Live = 0;
        d.ioThreadRunning = 0;
        ZLOG("ZORVEX|CMOSDLL|BeginAsyQCamLive|thread creation failed");
        return false;
    }
    d.iothread = id;
    ZLOG("ZORVEX|CMOSDLL|BeginAsyQCamLive| END");
    return true;
}

uint32_t ReadAsyQCamLiveFrame(void* handle, uint8_t* destination) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return NO_FRAME;
    CYDEV& d = cydev[index];
    if (d.Live.load() == 0) {
        ZLOG("ZORVEX|CMOSDLL|ReadAsyQCamLiveFrame| cydev[index].Live=false");
        return NO_FRAME;
    }
    const int32_t frameLen = d.frameLen.load();
    if (frameLen <= 0 || destination == nullptr) return NO_FRAME;
    const uint32_t generation = startGeneration[index].load();
    if (generationRead[index].exchange(generation) != generation) {
        d.imagequeue.DiscardBefore(startPutCount[index].load());
    }
    if (d.imagequeue.GetDataLen() < static_cast<uint32_t>(frameLen)) return NO_FRAME;
    ZLOG("ZORVEX|CMOSDLL|ReadAsyQCamLiveFrame| END  SUCCESS");
    return d.imagequeue.Get(destination, static_cast<uint32_t>(frameLen));
}

// From the consumer's side whether or not an I/O thread puts frames
// meanwhile (a check of the thread could go stale before the stores): only
// the taken count moves up.
void EmptyAsyQCamQueue(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    cydev[index].imagequeue.Discard();
}

// A transfer the driver has handed back came in, whether or not the I/O
// thread has cut its frame out yet: the drop waits until it has.
void DropArrivedAsyQCamFrames(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    CYDEV& d = cydev[index];
    if (d.ioType.load() == ZORVEX_USBTYPE_CYUSB && d.Live.load() == 1) {
        const UsbStreamReader* reader = d.asyncio.load();
        const UsbRingMark mark = QUsbEndedTransfers(reader);
        const bool taken = waitUntil(
            [&] { return d.Live.load() == 0 || d.ioThreadRunning.load() == 0 || QUsbTakenIn(reader, mark); },
            TAKE_IN_WAIT_MS);
        if (!taken) ZLOG("ZORVEX|CMOSDLL|DropArrivedAsyQCamFrames|the I/O thread did not take in what came");
    }
    d.imagequeue.Discard();
}

// Every step of the I/O thread is bounded once Live is 0 and the ring's wait
// is aborted, so the wait for it ends; one that outlasts the deadline fails
// the stop and is waited for again by the next.
uint32_t StopAsyQCamLive(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return STOP_FAILED;
    if (ioThreadRecord == index) {
        ZLOG("ZORVEX|CMOSDLL|StopAsyQCamLive|refused on the stream's own I/O thread");
        return STOP_FAILED;
    }
    CYDEV& d = cydev[index];
    const std::lock_guard<std::recursive_mutex> hold(streamMutex[index]);
    const bool wasLive = d.Live.exchange(0) != 0;
    if (!wasLive && d.ioThreadRunning.load() == 0 && d.pcieThreadRunning.load() == 0) return index;
    const int32_t ioType = d.ioType.load();
    if (ioType == ZORVEX_USBTYPE_CYUSB) AbortTransfer(d.asyncio.load());
    if (!waitForEnd(d.ioThreadRunning) || !waitForEnd(d.pcieThreadRunning)) {
        ZLOG("ZORVEX|CMOSDLL|StopAsyQCamLive|the I/O thread did not end in %d ms", static_cast<int>(THREAD_END_WAIT_MS));
        return STOP_FAILED;
    }
    ZLOG("ZORVEX|CMOSDLL|StopAsyQCamLive|StopAsyQCamLive");
    d.RawDataLen = -1;
    d.liveX = 0;
    d.liveY = 0;
    d.liveDepth = 0;
    d.frameLen = 0;
    return 0;
}

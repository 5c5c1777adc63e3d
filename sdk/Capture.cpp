#include "sdk/Capture.h"

#include "platform/Clock.h"
#include "core/CYDEV.h"
#include "sdk/Callbacks.h"
#include "core/Log.h"
#include "sdk/Workers.h"
#include "sdk/ZRVBASE.h"

namespace {

// The read flags the current thread holds (at most one of each kind).
thread_local const std::atomic<uint8_t>* heldHere[2] = {};

void noteHeld(const std::atomic<uint8_t>* flag, const std::atomic<uint8_t>* replacing) {
    for (const std::atomic<uint8_t>*& slot : heldHere) {
        if (slot == replacing) {
            slot = flag;
            return;
        }
    }
}

bool heldByThisThread(const std::atomic<uint8_t>& flag) {
    for (const std::atomic<uint8_t>* slot : heldHere) {
        if (slot == &flag) return true;
    }
    return false;
}

// A frame read ends within one attempt once its request is gone or the
// camera stopped; a callback may take longer. Platform milliseconds.
constexpr double READ_END_WAIT_MS = 10000;
constexpr DWORD READ_END_POLL_MS = 1;

// The read flag's bits: a read holds it; a stop or close waits to claim it.
constexpr uint8_t READING = 1, WANTED = 2;

// Takes the flag once the read holding it ends; false past the deadline.
// The flag is marked wanted meanwhile, so that no read begins after the one
// under way: a program's loop of reads on another thread would otherwise
// take the flag again each time before the claim looks.
bool claim(std::atomic<uint8_t>& flag) {
    const double until = platform::clock::nowMs() + READ_END_WAIT_MS;
    for (;;) {
        flag.fetch_or(WANTED);
        uint8_t idle = WANTED;
        if (flag.compare_exchange_strong(idle, READING)) return true;
        if (platform::clock::nowMs() >= until) {
            flag.fetch_and(static_cast<uint8_t>(~WANTED));
            return false;
        }
        Sleep(READ_END_POLL_MS);
    }
}

}  // namespace

ReadGuard::ReadGuard(void* handle, std::atomic<uint8_t> CYDEV::*flag) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return;
    record_ = &cydev[index];
    camera_ = record_->qcam.load();
    std::atomic<uint8_t>& busy = record_->*flag;
    uint8_t idle = 0;
    if (camera_ != nullptr && busy.compare_exchange_strong(idle, READING)) {
        held_ = &busy;
        noteHeld(held_, nullptr);
    }
}

ReadGuard::~ReadGuard() {
    if (held_ == nullptr) return;
    noteHeld(nullptr, held_);
    held_->fetch_and(WANTED);  // a claim's mark stays
}

// The request is withdrawn while this holds the flag, and a worker looks at
// the request only while it holds the flag: a worker either finished its
// read and event before, or finds no request after.
void EndAsyncReads(CYDEV& d, uint16_t request, const char* exportName) {
    std::atomic<uint8_t>& flag = request == ZORVEX_EVENT_LIVEFRAME ? d.livereading : d.singlereading;
    const bool own = heldByThisThread(flag);
    const bool claimed = !own && claim(flag);
    if (!own && !claimed) {
        ZLOG("ZORVEX|ZORVEX|%s|a frame read still runs after %d ms", exportName, static_cast<int>(READ_END_WAIT_MS));
    }
    uint16_t pending = request;
    const bool withdrawn = d.asyncrequest.compare_exchange_strong(pending, 0);
    if (claimed) flag = 0;
    if (withdrawn && request == ZORVEX_EVENT_SINGLEFRAME) {
        FireZORVEXEvent(d.handle.load(), ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_FAILED, &d.asyncblock);
    }
}

FrameSize ClearFrameSize(uint32_t* width, uint32_t* height) {
    const FrameSize size{width, height, *width, *height};
    *width = 0;
    *height = 0;
    return size;
}

uint32_t CheckFrameSize(const FrameSize& size, uint32_t result, const char* exportName) {
    const bool empty = *size.width == 0 || *size.height == 0;
    if (result == 0 && empty) {
        ZLOG("ZORVEX|ZORVEX|%s|the camera answered a frame of %d x %d: refused", exportName, *size.width,
             *size.height);
        return ZORVEX_ERROR;
    }
    if (result != 0 && *size.width == 0 && *size.height == 0) {
        *size.width = size.callerWidth;
        *size.height = size.callerHeight;
    }
    return result;
}

void ClearChangeFlags(ZRVBASE& c) {
    for (std::atomic<uint8_t>* flag : {&c.isexposureupdate, &c.isgainupdate, &c.iswbupdate, &c.isoffsetupdate,
                                       &c.isbitsupdate, &c.isspeedupdate, &c.isresolutionupdate,
                                       &c.isusbtrafficupdate}) {
        *flag = 0;
    }
}

bool FrameBuffersHeld(ZRVBASE& c, const char* exportName) {
    if (c.buffersmissing.load() == 0) return true;
    if (c.AllocImageBuffers() == 0) {
        c.buffersmissing = 0;
        return true;
    }
    ZLOG("ZORVEX|ZORVEX|%s|no memory for the frame buffers", exportName);
    return false;
}

bool ValidFrameOutputs(const uint32_t* width, const uint32_t* height, const uint32_t* bpp, const uint32_t* channels,
                       const uint8_t* data) {
    return width != nullptr && height != nullptr && bpp != nullptr && channels != nullptr && data != nullptr;
}

namespace {
// The request word while a caller fills the block: no worker serves it.
constexpr uint16_t FILING = 1;
}  // namespace

// One request per record at a time, of either kind: a single frame asked for
// during an asynchronous live stream (or live frames while a single frame is
// pending) is refused, so neither request is silently dropped and the block
// a worker reads into is never rewritten under it. The block is also left
// alone while a worker still reads into it after a stop cleared the word.
// The block is complete before the request word is set, so the worker that
// sees the request reads a whole block.
uint32_t FileAsyncRequest(CYDEV& d, uint16_t request, const uint32_t* width, const uint32_t* height,
                          const uint32_t* bpp, const uint32_t* channels, uint8_t* data) {
    uint16_t idle = 0;
    const bool reading = d.singlereading.load() != 0 || d.livereading.load() != 0;
    if (reading || !d.asyncrequest.compare_exchange_strong(idle, FILING)) {
        ZLOG("ZORVEX|ZORVEX|FileAsyncRequest|request %d refused: request %d pending", request, idle);
        return ZORVEX_ERROR;
    }
    d.asyncblock = AsyncBlock{d.handle.load(), data, *width, *height, *bpp, *channels};
    d.asyncrequest = request;
    WakeZORVEXWorkers();
    return ZORVEX_ERROR;
}

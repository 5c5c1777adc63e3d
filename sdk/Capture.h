// The frame reads behind GetZORVEXSingleFrame and GetZORVEXLiveFrame. The
// exports run them on the caller's thread in the synchronous mode; the
// record's workers run them in the asynchronous one. Each runs at most once
// at a time per record: a second read of the same kind fails at once.
#pragma once

#include <atomic>
#include <cstdint>

#include "zorvex.h"

struct CYDEV;
class ZRVBASE;

// The kinds of asynchronous request (a record's asyncrequest), by their event codes.
constexpr uint16_t REQUEST_LIVE = ZORVEX_EVENT_LIVEFRAME;
constexpr uint16_t REQUEST_SINGLE = ZORVEX_EVENT_SINGLEFRAME;

// Holds one of a record's read flags (single or live) for the length of a
// read. Not taken when the handle has no record with a camera, a read of
// that kind already runs there, or a stop or close waits for that read to
// end. A worker holds it from its look at the
// request to the end of the frame's event, so whoever ends the request
// (EndAsyncReads) knows when no read of that kind writes any more.
class ReadGuard {
public:
    ReadGuard(void* handle, std::atomic<uint8_t> CYDEV::*flag);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

    bool taken() const { return held_ != nullptr; }
    CYDEV& record() const { return *record_; }
    ZRVBASE& camera() const { return *camera_; }

private:
    CYDEV* record_ = nullptr;
    ZRVBASE* camera_ = nullptr;
    std::atomic<uint8_t>* held_ = nullptr;
};

// The reads with a guard already taken (the workers take theirs first).
uint32_t ReadSingleFrame(const ReadGuard& guard, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                         uint32_t* channels, uint8_t* data);
uint32_t ReadLiveFrame(const ReadGuard& guard, void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                       uint32_t* channels, uint8_t* data);
uint32_t GetZORVEXSingleFrameInternal(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                      uint32_t* channels, uint8_t* data);
uint32_t GetZORVEXLiveFrameInternal(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                    uint32_t* channels, uint8_t* data);

// A camera's frame read runs with the size outputs cleared first, so a
// read that answers success without writing a frame shows as empty. The
// check turns an empty frame answered as success into ZORVEX_ERROR (with a
// log line) and gives a failed read that wrote no size the caller's sizes
// back.
struct FrameSize {
    uint32_t* width;
    uint32_t* height;
    uint32_t callerWidth, callerHeight;
};
FrameSize ClearFrameSize(uint32_t* width, uint32_t* height);
uint32_t CheckFrameSize(const FrameSize& size, uint32_t result, const char* exportName);

// Clears the camera's eight change flags once a frame was taken.
void ClearChangeFlags(ZRVBASE& camera);

// Whether the camera has its frame buffers: after an init that could not
// have them (ZRVBASE::buffersmissing), a start asks for them again; false
// (logged) while the host cannot give them.
bool FrameBuffersHeld(ZRVBASE& camera, const char* exportName);

// The frame exports' shared steps: every output must be writable; in the
// asynchronous mode the request (with the caller's buffer and the current
// values of its four numbers) goes to the record's worker, and the export
// answers ZORVEX_ERROR whether the request was taken or refused (another
// request or a worker's read still runs on the record); the callback alone
// tells the outcome.
bool ValidFrameOutputs(const uint32_t* width, const uint32_t* height, const uint32_t* bpp, const uint32_t* channels,
                       const uint8_t* data);
uint32_t FileAsyncRequest(CYDEV& record, uint16_t request, const uint32_t* width, const uint32_t* height,
                          const uint32_t* bpp, const uint32_t* channels, uint8_t* data);

// Ends the record's asynchronous request of one kind (live 9503 or single
// 9504) and waits, up to a deadline, until no read of that kind runs on
// another thread: after it no worker writes into the caller's buffer and no
// frame event of that request follows. A single-frame request withdrawn
// before its read started is answered with ZORVEX_SINGLEFRAME_FAILED. On
// the thread that holds the flag (a worker inside its callback) it does not
// wait: that read is past its buffer.
void EndAsyncReads(CYDEV& record, uint16_t request, const char* exportName);

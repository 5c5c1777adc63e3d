// The frame reads behind GetZORVEXSingleFrame and GetZORVEXLiveFrame. The
// exports run them on the caller's thread in the synchronous mode; the
// record's workers run them in the asynchronous one. Each runs at most once
// at a time per record: a second read of the same kind fails at once.
#pragma once

#include <atomic>
#include <cstdint>

struct CYDEV;
class ZRVBASE;

// Holds one of a record's read flags (single or live) for the length of a
// read. Not taken when the handle has no record with a camera or a read of
// that kind already runs there.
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

uint32_t GetZORVEXSingleFrameInternal(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                      uint32_t* channels, uint8_t* data);
uint32_t GetZORVEXLiveFrameInternal(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                    uint32_t* channels, uint8_t* data);

// Clears the camera's eight change flags once a frame was taken.
void ClearChangeFlags(ZRVBASE& camera);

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

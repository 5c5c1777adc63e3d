#include "sdk/Capture.h"

#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"

ReadGuard::ReadGuard(void* handle, std::atomic<uint8_t> CYDEV::*flag) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return;
    record_ = &cydev[index];
    camera_ = record_->qcam.load();
    std::atomic<uint8_t>& busy = record_->*flag;
    uint8_t idle = 0;
    if (camera_ != nullptr && busy.compare_exchange_strong(idle, 1)) held_ = &busy;
}

ReadGuard::~ReadGuard() {
    if (held_ != nullptr) *held_ = 0;
}

void ClearChangeFlags(ZRVBASE& c) {
    for (std::atomic<uint8_t>* flag : {&c.isexposureupdate, &c.isgainupdate, &c.iswbupdate, &c.isoffsetupdate,
                                       &c.isbitsupdate, &c.isspeedupdate, &c.isresolutionupdate,
                                       &c.isusbtrafficupdate}) {
        *flag = 0;
    }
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
    return ZORVEX_ERROR;
}

#include "sdk/SingleWait.h"

#include <algorithm>

#include "core/Log.h"
#include "sdk/LostCamera.h"
#include "sdk/ZRVBASE.h"

namespace {

// The steps of a pause: a cancel or a caller of the stream lock waits at
// most this long for the wait to notice it.
constexpr DWORD FRAME_WAIT_STEP_MS = 5;
// The read's pause while the callers it let through take the lock.
constexpr DWORD LET_THROUGH_STEP_MS = 1;

constexpr uint8_t NO_ATTEMPT = 0, ATTEMPTING = 1, GAVE_UP = 2;

CYDEV* recordOf(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    return index != NO_RECORD ? &cydev[index] : nullptr;
}

}  // namespace

StreamHold::StreamHold(CYDEV& record) : record_(record) {
    ++record_.streamwaiters;
    record_.streamlock.lock();
    --record_.streamwaiters;
}

StreamHold::~StreamHold() { record_.streamlock.unlock(); }

SingleAttempt::SingleAttempt(CYDEV& record) : record_(record) { record_.singleattempt = ATTEMPTING; }

SingleAttempt::~SingleAttempt() {
    if (!gaveUp()) record_.singlewaitfixed = 0;
    record_.singleattempt = NO_ATTEMPT;
}

bool SingleAttempt::gaveUp() const { return record_.singleattempt.load() == GAVE_UP; }

void ForgetSingleWaitLimit(CYDEV& record) { record.singlewaitfixed = 0; }

bool SingleWaitLimitPassed(const CYDEV& record) {
    if (record.singlewaitfixed.load() == 0) return false;
    return double(timeGetTime() - record.singlewaitstart.load()) > record.singlewaitlimit.load();
}

void LetStreamCallersThrough(CYDEV& record, const ZRVBASE& camera) {
    while (record.streamwaiters.load() != 0 && camera.flagquit.load() == 0 && record.status.load() != CAMERA_LOSE) {
        Sleep(LET_THROUGH_STEP_MS);
    }
}

bool ExposureVoided(const ZRVBASE& camera) {
    return camera.exposurepending.load() != 0 && camera.settingchanges.load() != camera.exposurechanges.load();
}

bool SingleWaitGivesUp(void* handle, bool forCallers) {
    CYDEV* d = recordOf(handle);
    if (d == nullptr || d->singleattempt.load() == NO_ATTEMPT) return false;
    if (d->singleattempt.load() == GAVE_UP) return true;
    const ZRVBASE* camera = d->qcam.load();
    if ((!forCallers || d->streamwaiters.load() == 0) && (camera == nullptr || !ExposureVoided(*camera)) &&
        !CameraLostByNow(*d, "GetZORVEXSingleFrame")) {
        return false;
    }
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrame|the wait for the frame gives up: a call waits for the camera, the "
         "exposure is void or the camera lost");
    d->singleattempt = GAVE_UP;
    return true;
}

bool SingleWaitGaveUp(void* handle) {
    const CYDEV* d = recordOf(handle);
    return d != nullptr && d->singleattempt.load() == GAVE_UP;
}

bool PauseForFrame(const ZRVBASE& camera, void* handle, DWORD ms, bool mayGiveUp) {
    const DWORD start = timeGetTime();
    for (;;) {
        if (camera.flagquit.load() != 0) return true;
        if (mayGiveUp && SingleWaitGivesUp(handle)) return false;
        const DWORD spent = timeGetTime() - start;
        if (spent >= ms) return true;
        Sleep(std::min<DWORD>(FRAME_WAIT_STEP_MS, ms - spent));
    }
}

double SingleWaitLimitMs(void* handle, double limitMs) {
    CYDEV* d = recordOf(handle);
    if (d == nullptr || d->singleattempt.load() == NO_ATTEMPT) return limitMs;
    const uint32_t now = timeGetTime();
    if (d->singlewaitfixed.exchange(1) == 0) {
        d->singlewaitstart = now;
        d->singlewaitlimit = limitMs;
        return limitMs;
    }
    const double left = d->singlewaitlimit.load() - double(now - d->singlewaitstart.load());
    return std::max(0.0, left);
}

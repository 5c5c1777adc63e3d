// Single exposures: start, cancel, the remaining-time counter, the read with
// its waits, bad-frame discards, retries and time limit.
#include <algorithm>
#include <mutex>

#include "platform/win32.h"
#include "sdk/Callbacks.h"
#include "sdk/CameraUse.h"
#include "sdk/Capture.h"
#include "sdk/ExportGuard.h"
#include "core/Log.h"
#include "sdk/LostCamera.h"
#include "sdk/SingleWait.h"
#include "sdk/StartGate.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "transport/PCIE.h"
#include "zorvex.h"

namespace {

constexpr DWORD EXPOSURE_POLL_MS = 20;
constexpr DWORD TRIGGER_POLL_MS = 2;

// Milliseconds from `start` to `end` on the 32-bit millisecond clock, across
// its wrap; negative while `end` is before `start`.
int32_t ticksBetween(double start, double end) {
    return static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start));
}

// The longest exposure rest the time limit is moved by (about 12 days), so
// the moved start stays comparable across the tick's wrap.
constexpr double LONGEST_EXPOSURE_REST_MS = 0x3FFFFFFF;

// Milliseconds of the exposure still to run once its percentage shows 0: up
// to 1 % of it, which beyond about 100 minutes is more than the default time
// limit. The limit counts from the end of the exposure, not from there.
uint32_t exposureRestMs(const ZRVBASE& camera) {
    if (camera.isremainingcount.load() != 1) return 0;
    const uint32_t elapsed = timeGetTime() - static_cast<uint32_t>(camera.remainingstarttick.load());
    const double rest = camera.remainingexpms.load() - elapsed;
    return rest > 0 ? static_cast<uint32_t>(std::min(rest, LONGEST_EXPOSURE_REST_MS)) : 0;
}

// After a frame that came but is not delivered, the next one ends a whole
// exposure later: the limit counts from there.
void moveLimitPastNextFrame(CYDEV& d, const ZRVBASE& camera) {
    const double ms = camera.remainingexpms.load();
    const uint32_t exposure = ms > 0 ? static_cast<uint32_t>(std::min(ms, LONGEST_EXPOSURE_REST_MS)) : 0;
    d.waitstart = static_cast<double>(timeGetTime() + exposure);  // wraps like the tick
}

// A run the stream reader could not queue is such a frame too: the sensor
// restart of a single exposure may cut the run in flight, and the reader
// then loses the next one. It moves the limit once per read, so a camera
// whose every run is lost still ends.
struct LostRuns {
    uint32_t seen;
    bool moved;
};

// Whether a failed read ends the wait: a triggered camera without a time
// limit waits for its trigger as long as it takes. Judged by the tick after
// the attempt: a DDR read may itself have waited the whole limit.
bool timedOut(CYDEV& d, ZRVBASE& camera) {
    const uint32_t timeout = camera.singleframetimeout;
    if (camera.trigerflag.load() == 1 && timeout == 0) {
        Sleep(TRIGGER_POLL_MS);
        return false;
    }
    const int64_t limit = timeout != 0 ? timeout : ZORVEX_SINGLEFRAME_TIMEOUT_DEFAULT;
    return ticksBetween(d.waitstart, static_cast<double>(timeGetTime())) > limit;
}

// The exposure's thread failed to send a write of it: its frame is not
// what the program asked for.
bool ExposureThreadFailed(const ZRVBASE& camera) {
    // Exposures are numbered from 1: before the first, no thread ran.
    const uint32_t exposure = camera.exposurestarts.load();
    if (exposure == 0 || camera.exposurewritesfailed.load() != exposure) return false;
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrame|a write of the exposure's thread failed: error");
    return true;
}

// Reads until the camera delivers or a cancel (flagquit) stops the retries;
// false when the read must end at once (camera lost, time limit passed, an
// empty frame answered, the exposure voided).
// Every failure code is retried and ends at the limit, unusual ones too.
// Setters count their changes under the stream lock, so a look under it
// right after a frame attempt sees every change answered before; the first
// attempt still runs, so that a camera takes in what it sent, and a change
// made between attempts ends the read before the camera is asked again
// (where a camera follows a change at its next read, before that). An
// attempt whose wait inside the camera gave up (for a caller of the stream
// lock, a lost camera or a void) took in nothing: it lets the callers
// through first.
bool readOneFrame(CYDEV& d, ZRVBASE& camera, LostRuns& lost, void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp,
                  uint32_t* ch, uint8_t* data, uint32_t& result) {
    bool asked = false;
    bool gaveUp = false;
    bool transferFailed = false;
    for (;;) {
        d.lastpoll = static_cast<double>(timeGetTime());
        // A record being released or closed counts as lost: release and
        // close wait for this read.
        if (CameraLostByNow(d, "GetZORVEXSingleFrame") || d.isopen.load() == 0 ||
            CameraRetiring(static_cast<uint32_t>(&d - cydev))) {
            ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|CameraStatus:CAMERA_LOSE|ERROR");
            result = ZORVEX_ERROR;
            return false;
        }
        uint32_t answered = ZORVEX_ERROR;
        bool voided;
        {
            const std::lock_guard<TurnLock> hold(d.streamlock);
            voided = asked && ExposureVoided(camera);
            if (!voided) {
                asked = true;
                const SingleAttempt attempt(d);
                const FrameSize size = ClearFrameSize(w, h);
                const TransferWatch watch(d);
                answered = watch.Checked(camera.GetSingleFrame(handle, w, h, bpp, ch, data), "GetZORVEXSingleFrame");
                transferFailed = watch.failed() || ExposureThreadFailed(camera);
                gaveUp = attempt.gaveUp();
                voided = ExposureVoided(camera);
                result = CheckFrameSize(size, voided ? ZORVEX_ERROR : answered, "GetZORVEXSingleFrame");
            }
        }
        // A read whose writes the camera did not take ends with the error:
        // its frame may be of the settings before them.
        if (voided || transferFailed) {
            result = ZORVEX_ERROR;
            return false;
        }
        if (gaveUp) {
            LetStreamCallersThrough(d, camera);
            if (SingleWaitLimitPassed(d)) {
                FireZORVEXEvent(d.handle.load(), ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_TIMEOUT, nullptr);
                return false;
            }
            if (camera.flagquit.load() != 0) return true;
            continue;
        }
        // The camera claimed a frame it did not deliver: asking again
        // would only wait for the time limit.
        if (answered == 0 && result != 0) return false;
        // A camera pulled out delivers nothing from then on, not even a
        // frame that was on its way.
        if (result == 0 && CameraLost(d, "GetZORVEXSingleFrame")) {
            result = ZORVEX_ERROR;
            return false;
        }
        if (result == 0) return true;
        if (!lost.moved && d.lostruns.load() != lost.seen) {
            lost.moved = true;
            moveLimitPastNextFrame(d, camera);
        }
        if (timedOut(d, camera)) {
            FireZORVEXEvent(d.handle.load(), ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_TIMEOUT, nullptr);
            return false;
        }
        if (camera.flagquit.load() != 0) return true;
    }
}

// The camera stops the voided exposure and drops its frame, so that the
// next exposure starts as after a cancel; the voided one stays void for any
// later read. Under the stream lock, and only while no exposure began since
// (`exposure`, the count of the one voided): a later one is another
// thread's.
void endVoidedExposure(CYDEV& d, ZRVBASE& camera, void* handle, uint32_t exposure) {
    const std::lock_guard<TurnLock> hold(d.streamlock);
    if (camera.exposurestarts.load() != exposure || !ExposureVoided(camera)) return;
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|a setting changed since the exposure began: expose again");
    camera.DropVoidedExposure(handle);
    camera.StopRemainingTimesCount(handle);
    d.isexposing = 0;
}

}  // namespace

// A camera with badframenum n delivers its (n + 1)-th good frame. A read
// that ends before that (camera lost, cancelled, time limit) fails: the
// buffer then holds nothing the caller may use.
uint32_t ReadSingleFrame(const ReadGuard& guard, void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch,
                         uint8_t* data) {
    CYDEV& d = guard.record();
    ZRVBASE& camera = guard.camera();
    LostRuns lost{d.lostruns.load(), false};
    const uint32_t exposure = camera.exposurestarts.load();
    ForgetSingleWaitLimit(d);
    // No exposure runs, so no frame can come: no wait for the time limit.
    if (camera.exposurerefused.load() == 1) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|the exposure was refused: no frame to read");
        return ZORVEX_ERROR;
    }

    // A change while the camera exposes ends the read before any attempt:
    // the camera drops the exposure under way.
    bool voidedExposing = false;
    while (GetZORVEXExposureRemaining(static_cast<zorvex_handle*>(handle)) != 0) {
        if (camera.flagquit.load() == 1) {
            ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|In LOOP: flagquit is true,break");
            break;
        }
        if (CameraLostByNow(d, "GetZORVEXSingleFrame")) break;  // the first attempt fails at once
        voidedExposing = ExposureVoided(camera);
        if (voidedExposing) break;
        Sleep(EXPOSURE_POLL_MS);
    }
    d.waitstart = static_cast<double>(timeGetTime() + exposureRestMs(camera));  // wraps like the tick
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal| #1 readnum,badframenum,ret %d %d %d", 0,
         camera.badframenum.load(), -1);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal| #1 flagquit %d", camera.flagquit.load());

    uint32_t readnum = 0;  // wider than badframenum, so 255 discards still end
    uint32_t result = ZORVEX_ERROR;
    bool delivered = false;
    while (!voidedExposing && camera.flagquit.load() == 0) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|Enter While Loop");
        if (!readOneFrame(d, camera, lost, handle, w, h, bpp, ch, data, result)) break;
        ++readnum;
        if (result != ZORVEX_ERROR) {
            ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal| #2 readnum = %d badframenum = %d flagquit = %d", readnum,
                 camera.badframenum.load(), camera.flagquit.load());
        }
        if (result != 0) break;  // cancelled while the camera failed
        if (readnum > camera.badframenum.load()) {
            delivered = true;
            break;
        }
        moveLimitPastNextFrame(d, camera);  // the frame just read is discarded
    }
    if (!delivered && result == 0) result = ZORVEX_ERROR;  // only a discarded frame was read
    if (delivered) {
        camera.readp = camera.totalp.load();  // the whole frame is read
        camera.exposurepending = 0;    // a change from now on is one for the next exposure
    } else if (ExposureVoided(camera)) {
        endVoidedExposure(d, camera, handle, exposure);
    }

    ClearChangeFlags(camera);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|ret w h bpp channels %d %d %d %d %d", result, *w, *h, *bpp, *ch);
    ZLOG("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|END");
    return result;
}

uint32_t GetZORVEXSingleFrameInternal(void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch,
                                      uint8_t* data) {
    const ReadGuard guard(handle, &CYDEV::singlereading);
    if (!guard.taken()) return ZORVEX_ERROR;
    return ReadSingleFrame(guard, handle, w, h, bpp, ch, data);
}

extern "C" ZORVEX_API uint32_t ExpZORVEXSingleFrame(zorvex_handle* handle) {
    ZLOG("ZORVEX|ZORVEX|ExpZORVEXSingleFrame (BeginSingleExposure) | START");
    return standardGuard(handle, [&](uint32_t index) {
        CYDEV& d = cydev[index];
        ZRVBASE& camera = *d.qcam.load();
        if (CameraLost(d, "ExpZORVEXSingleFrame")) {
            camera.exposurerefused = 1;
            return ZORVEX_ERROR;
        }
        const StartGate gate(index, handle, "ExpZORVEXSingleFrame");
        if (!gate.open()) {
            camera.exposurerefused = 1;
            return ZORVEX_ERROR;
        }
        if (d.isexposing.load() == 0) {
            if (d.ioType.load() == ZORVEX_USBTYPE_PCIE) {
                WriteCameraRegister1Sequence(static_cast<ZRVPCIEHANDLE*>(d.handle.load()));
            }
            d.isexposing = 1;
        }
        EmptyAsyQCamQueue(handle);
        camera.exposureprogrammed = camera.exposurestarts.load() + 1;
        // A start whose writes the camera did not take, or whose stream the
        // host could not give its buffers, exposes nothing the program asked
        // for: no exposure is under way, and the next start sends it all.
        const uint32_t result = gate.watch().Checked(camera.BeginSingleExposure(handle), "ExpZORVEXSingleFrame");
        if (gate.watch().failed()) d.isexposing = 0;
        const bool started = result == 0 || result == ZORVEX_READ_DIRECTLY;
        camera.exposurerefused = started ? 0 : 1;
        camera.exposurechanges = camera.settingchanges.load();
        ++camera.exposurestarts;
        camera.exposurepending = started ? 1 : 0;
        if (started) {
            // Nothing of this frame is read yet, whatever the set-up left.
            camera.readp = 0;
            camera.StartRemainingTimesCount(handle);
        }
        ZLOG("ZORVEX|ZORVEX|ExpZORVEXSingleFrame (BeginSingleExposure) | return value=%d", result);
        return result;
    });
}

namespace {

// The camera's cancel runs without the record's lock: it must reach a read
// that waits inside the camera (a DDR read) and end it. Its return waits
// for the read to leave the caller's buffer.
template <class Cancel>
uint32_t cancelExposure(zorvex_handle* handle, const char* exportName, Cancel cancel) {
    return exportGuard<uint32_t>(handle, 0u, notChecked<uint32_t>(), answer(ZORVEX_ERROR), [&](uint32_t index) {
        CYDEV& d = cydev[index];
        cancel(*d.qcam.load());
        const uint32_t result = d.qcam->StopRemainingTimesCount(handle);
        d.isexposing = 0;
        EndAsyncReads(d, REQUEST_SINGLE, exportName);
        ZLOG("ZORVEX|ZORVEX|%s|return value=%d", exportName, result);
        return result;
    });
}

}  // namespace

extern "C" ZORVEX_API uint32_t CancelZORVEXExposing(zorvex_handle* handle) {
    return cancelExposure(handle, "CancelZORVEXExposing",
                          [&](ZRVBASE& camera) { camera.CancelExposing(handle); });
}

extern "C" ZORVEX_API uint32_t CancelZORVEXExposingAndReadout(zorvex_handle* handle) {
    return cancelExposure(handle, "CancelZORVEXExposingAndReadout",
                          [&](ZRVBASE& camera) { camera.CancelExposingAndReadout(handle); });
}

extern "C" ZORVEX_API uint32_t GetZORVEXExposureRemaining(zorvex_handle* handle) {
    return exportGuard<uint32_t>(handle, 0u, answer(0u), answer(0u), [&](uint32_t index) {
        if (IsZORVEXControlAvailable(handle, CONTROL_EXPOSETIME) != 0) return 0u;
        return cydev[index].qcam->GetRemainingExposeTime(handle);
    });
}

extern "C" ZORVEX_API uint32_t GetZORVEXSingleFrame(zorvex_handle* handle, uint32_t* w, uint32_t* h, uint32_t* bpp,
                                                    uint32_t* ch, uint8_t* data) {
    return exportGuard<uint32_t>(handle, ZORVEX_ERROR, answer(ZORVEX_ERROR), answer(ZORVEX_ERROR), [&](uint32_t index) {
        CYDEV& d = cydev[index];
        if (d.asyncrequest.load() == REQUEST_SINGLE || !ValidFrameOutputs(w, h, bpp, ch, data)) return ZORVEX_ERROR;
        if (zcallback::asynchronous()) return FileAsyncRequest(d, REQUEST_SINGLE, w, h, bpp, ch, data);
        return GetZORVEXSingleFrameInternal(handle, w, h, bpp, ch, data);
    });
}

extern "C" ZORVEX_API uint32_t SetZORVEXSingleFrameTimeOut(zorvex_handle* handle, uint32_t ms) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index >= MAXDEVICE) return ZORVEX_ERROR;
    // Stored whatever the record's state, but only while release cannot
    // free the camera under the write.
    const CameraUse use(index, handle);
    if (use) cydev[index].qcam.load()->singleframetimeout = ms;
    return 0;
}

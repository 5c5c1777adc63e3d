// Live video: start, one frame per call (or per callback in the
// asynchronous mode), stop.
#include <mutex>

#include "sdk/Callbacks.h"
#include "sdk/Capture.h"
#include "sdk/ExportGuard.h"
#include "core/Log.h"
#include "sdk/LostCamera.h"
#include "sdk/SingleWait.h"
#include "sdk/StartGate.h"
#include "sdk/TransferWatch.h"
#include "sdk/VirtualCam.h"
#include "sdk/ZRVBASE.h"
#include "transport/CMOSDLL.h"
#include "zorvex.h"

uint32_t ReadLiveFrame(const ReadGuard& guard, void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch,
                       uint8_t* data) {
    CYDEV& d = guard.record();
    if (CameraLostByNow(d, "GetZORVEXLiveFrame")) return ZORVEX_ERROR;
    uint32_t result;
    uint32_t changes;
    {
        const std::lock_guard<TurnLock> hold(d.streamlock);
        const FrameSize size = ClearFrameSize(w, h);
        // A read whose writes (what the setters left to it, the automatic
        // steps) the camera did not take delivers nothing: they go out again
        // with the next read.
        const TransferWatch watch(d);
        result = watch.Checked(guard.camera().GetLiveFrame(handle, w, h, bpp, ch, data), "GetZORVEXLiveFrame");
        result = CheckFrameSize(size, result, "GetZORVEXLiveFrame");
        changes = guard.camera().settingchanges.load();
    }
    // A camera pulled out delivers nothing from then on, not even a frame
    // that was queued.
    if (result == 0 && CameraLost(d, "GetZORVEXLiveFrame")) return ZORVEX_ERROR;
    // A setter that took the lock once the frame was read has answered by
    // now, and the frame is of the settings before it: no frame this time.
    if (result == 0 && guard.camera().settingchanges.load() != changes) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXLiveFrame|a setting changed meanwhile: the frame is dropped");
        return ZORVEX_ERROR;
    }
    if (result == 0) {
        ++d.livecount;
        ClearChangeFlags(guard.camera());
        VirtualCamPlayLiveFrame(ZORVEX_handle2index(handle), data, *w, *h, *bpp, *ch);
    }
    return result;
}

uint32_t GetZORVEXLiveFrameInternal(void* handle, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* ch,
                                    uint8_t* data) {
    const ReadGuard guard(handle, &CYDEV::livereading);
    if (!guard.taken()) return ZORVEX_ERROR;
    return ReadLiveFrame(guard, handle, w, h, bpp, ch, data);
}

extern "C" ZORVEX_API uint32_t BeginZORVEXLive(zorvex_handle* handle) {
    const uint32_t found = ZORVEX_handle2index(handle);
    ZLOG("ZORVEX|ZORVEX|BeginZORVEXLive|index=%d", found < MAXDEVICE ? static_cast<int>(found) : -1);
    return standardGuard(handle, [&](uint32_t index) {
        CYDEV& d = cydev[index];
        if (CameraLost(d, "BeginZORVEXLive")) return ZORVEX_ERROR;
        const StartGate gate(index, handle, "BeginZORVEXLive");
        if (!gate.open()) return ZORVEX_ERROR;
        d.isexposing = 1;
        EmptyAsyQCamQueue(handle);
        // A stream the host could not give its buffers brings no frame: the
        // start answers for it as for a write the camera did not take.
        const uint32_t result = gate.watch().Checked(d.qcam->BeginLiveExposure(handle), "BeginZORVEXLive");
        ZLOG("ZORVEX|ZORVEX|BeginZORVEXLive|return value=%d", result);
        d.livecount = 0;
        return result;
    });
}

extern "C" ZORVEX_API uint32_t GetZORVEXLiveFrame(zorvex_handle* handle, uint32_t* w, uint32_t* h, uint32_t* bpp,
                                                  uint32_t* ch, uint8_t* data) {
    return exportGuard<uint32_t>(handle, ZORVEX_ERROR, answer(ZORVEX_ERROR), answer(ZORVEX_ERROR), [&](uint32_t index) {
        CYDEV& d = cydev[index];
        if (d.asyncrequest.load() == REQUEST_LIVE || d.qcam->flagquit.load() == 1) return ZORVEX_ERROR;
        if (!ValidFrameOutputs(w, h, bpp, ch, data)) return ZORVEX_ERROR;
        // From here the live-frame worker delivers every frame through the callback.
        if (zcallback::asynchronous()) return FileAsyncRequest(d, REQUEST_LIVE, w, h, bpp, ch, data);
        return GetZORVEXLiveFrameInternal(handle, w, h, bpp, ch, data);
    });
}

// A lost camera answers 0, and its stream stops all the same: its threads
// end here rather than at the close.
extern "C" ZORVEX_API uint32_t StopZORVEXLive(zorvex_handle* handle) {
    return exportGuard<uint32_t>(handle, 0u, notChecked<uint32_t>(), notChecked<uint32_t>(), [&](uint32_t index) {
        CYDEV& d = cydev[index];
        const bool lost = d.status.load() == CAMERA_LOSE;
        // The asynchronous stream ends first: once its worker is out of its
        // read and event, the stop event is the stream's last.
        EndAsyncReads(d, REQUEST_LIVE, "StopZORVEXLive");
        uint32_t result = 0;
        bool stopped = false;
        {
            const StreamHold hold(d);
            const std::lock_guard<TurnLock> settings(d.settingslock);
            if (d.isopen.load() == 1) {
                result = d.qcam->StopLiveExposure(handle);
                d.isexposing = 0;
                stopped = true;
            }
        }
        if (stopped) FireZORVEXEvent(d.handle.load(), ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVE_STOPPED, nullptr);
        if (lost) result = 0;
        ZLOG("ZORVEX|ZORVEX|StopZORVEXLive|return value=%d", result);
        return result;
    });
}

// ZRVG3K97BASE's exposures: the live stream, the single shot armed into the
// camera's DDR memory and read out of it, the sensor-register-0 thread of
// long single exposures, and the stops, cancels and close that end it.

#include <algorithm>
#include <cstring>

#include "cameras/usb3/K97Wire.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/ZRVG3K97BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "transport/CMOSDLL.h"
#include "transport/TransferScope.h"
#include "sdk/SingleWait.h"

namespace {

constexpr uint8_t GATE_OPEN = 0, GATE_SHUT = 1, GATE_LONG_EXPOSURE = 16;
constexpr DWORD GATE_PULSE_MS = 1;
constexpr DWORD LIVE_RESTART_MS = 10;
constexpr uint32_t SINGLE_REG4144 = 0xFFFFFFFFu;
constexpr uint32_t SINGLE_FRAME_UNITS = 60000;
constexpr uint32_t SINGLE_FRAME_COUNT = 2;
constexpr DWORD ARM_RUN_MS = 200;
constexpr DWORD K97_ARM_PAUSE_MS = 10;
constexpr int32_t FIRST_FRAME_LEVEL = 21000;
constexpr DWORD FIRST_FRAME_POLL_MS = 2;
constexpr double LONG_PHASE_FROM_US = 3000000;
constexpr DWORD LONG_PHASE_DELAY_MS = 100;
constexpr double LONG_PHASE_END_BEFORE_MS = 2500 + 100;
constexpr DWORD THREAD_POLL_MS = 5;
constexpr double K97_THREAD_END_WAIT_MS = THREAD_POLL_MS + 1000;
constexpr DWORD CANCEL_PAUSE_MS = 1000;
constexpr DWORD CANCEL_READOUT_PAUSE_MS = 2000;
constexpr int32_t K97_DDR_KP1 = 1, K97_DDR_KP2 = 1;
constexpr uint8_t K97_EXPOSURE_DONE = 5;

bool k97ReaderRuns(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    return index != NO_RECORD && cydev[index].Live.load() != 0;
}

}  // namespace

double ZRVG3K97BASE::ExposureThreadWaitMs() const { return K97_THREAD_END_WAIT_MS; }

// The frame queue is emptied from the consumer's side: the reader may be
// putting a frame meanwhile.
uint32_t ZRVG3K97BASE::BeginLiveExposure(void* handle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    const Programming programming(*this, handle);
    EnterStreamMode(handle, 1, "ZRVG3K97BASE");
    flagquit = 0;
    singleframemode = 0;
    skipframes = 1;
    ZLOG("ZORVEX|ZRVG3K97BASE|BeginLiveExposure|BeginLiveExposure");
    ForgetSingleShotWrites();
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
    UpdateParameters(handle);
    StopFPGARun(handle);
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_SHUT);
    Sleep(LIVE_RESTART_MS);
    EmptyAsyQCamQueue(handle);
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
    StartFPGARun(handle);
    return 0;
}

// The reader keeps running.
uint32_t ZRVG3K97BASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3K97BASE|StopLiveExposure|StopLiveExposure");
    StopFPGARun(handle);
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_SHUT);
    flagquit = 1;
    EmptyAsyQCamQueue(handle);
    return 0;
}

// The stream reader ends first: the DDR is read on the same endpoint, and
// with no reader the assembly length can be cleared.
void ZRVG3K97BASE::ArmSingleShot(void* handle, const char* beginLog, bool markSingle) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    flagquit = 0;
    camddr = 1;
    if (markSingle) singleframemode = 1;
    isexposureupdate = 1;
    skipframes = 1;
    ZLOG("%s", beginLog);
    StopStreamReader(handle);
    EnterStreamMode(handle, 0, "ZRVG3K97BASE");
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_SHUT);
    Sleep(GATE_PULSE_MS);
    WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD) cydev[index].RawDataLen = 0;
    EmptyAsyQCamQueue(handle);
    UpdateParameters(handle);
    // Direct writes: the sent copies of UpdateParameters stay as they are,
    // so that a setter during the exposure leaves them; the live start
    // sends them again.
    SetFPGARegs41To44(handle, SINGLE_REG4144);
    SetFPGARegs31To33(handle, SINGLE_FRAME_UNITS);
    EnableFPGADDR(handle);
    SetFPGARegs37And38(handle, SINGLE_FRAME_COUNT);
    SetFPGASingleMode(handle);
    StartFPGARun(handle);
    Sleep(ARM_RUN_MS);
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    Sleep(K97_ARM_PAUSE_MS);
    StartFPGARun(handle);
}

// The camera's first shot after the arming is partial: it is let into the
// DDR and emptied, so that the frame read is the next one. The wait has the
// DDR reader's deadline and fails the begin when it passes.
uint32_t ZRVG3K97BASE::BeginSingleExposure(void* handle) {
    const Programming programming(*this, handle);
    ArmSingleShot(handle, "ZORVEX|ZRVG3K97BASE|BeginSingleExposure|BeginSingleExposure", true);
    ZLOG("ZORVEX|ZRVG3K97BASE|BeginSingleExposure|remove part data of the first frame");
    const DWORD start = timeGetTime();
    const double limit = largesensor::DDRWaitLimitMs(*this, camtime);
    int32_t level = static_cast<int32_t>(readDDRNum(handle));
    while (level < FIRST_FRAME_LEVEL && flagquit == 0) {
        if (double(DWORD(timeGetTime() - start)) > limit) {
            ZLOG("ZORVEX|ZRVG3K97BASE|BeginSingleExposure|first frame not in the DDR by the deadline %d", level);
            return ZORVEX_ERROR;
        }
        Sleep(FIRST_FRAME_POLL_MS);
        level = static_cast<int32_t>(readDDRNum(handle));
    }
    ZLOG("ZORVEX|ZRVG3K97BASE|BeginSingleExposure| end of remove part data of the first frame %d", level);
    PulseFPGAReg1(handle);
    ZLOG("ZORVEX|ZRVG3K97BASE|BeginSingleExposure| hmax=%d", hmax);
    ThreadCountExposureTimeStart(handle);
    return 0;
}

// The creator claims the record's running flag before the thread exists, so
// that two quick starts cannot start two threads; a failed start gives it back.
void ZRVG3K97BASE::ThreadCountExposureTimeStart(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD) return;
    uint8_t idle = 0;
    if (!cydev[index].expThreadRunning.compare_exchange_strong(idle, 1)) return;
    // The previous thread cleared the flag as its last step.
    if (!exposureThread_.Start(&ZRVG3K97BASE::ThreadCountExposureTime, this, handle, index,
                               exposureprogrammed.load())) {
        cydev[index].expThreadRunning = 0;
        ZLOG("ZORVEX|ZRVK97|ThreadCountExposureTimeStart|Can't create thread");
    }
}

// Register 0 at 16 from 100 ms after the start until 2.5 s before the
// exposure's end, or until flagquit.
void ZRVG3K97BASE::ThreadCountExposureTime(void* handle, uint32_t index, uint32_t number) {
    const ExposureThreadWrites writes(exposurewritesfailed, number);
    ZLOG("ZORVEX|ZRVK97|ThreadCountExposureTime|ThreadCountExposureTime begin");
    const double exposure = camtime;
    if (exposure > LONG_PHASE_FROM_US) {
        ZLOG("ZORVEX|ZRVK97|ThreadCountExposureTime|ThreadCountExposureTime : setup timer event");
        Sleep(LONG_PHASE_DELAY_MS);
        WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_LONG_EXPOSURE);
        const double limit = exposure / 1000 - LONG_PHASE_END_BEFORE_MS;
        const DWORD start = timeGetTime();
        while (flagquit == 0 && double(DWORD(timeGetTime() - start)) < limit) Sleep(THREAD_POLL_MS);
        WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
    }
    cydev[index].expThreadRunning = 0;
}

bool ZRVG3K97BASE::ExposureThreadEnded(void* handle) {
    WaitForExposureThread(handle, "ZRVG3K97BASE|ExposureThreadEnded");
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD && cydev[index].expThreadRunning.load() == 1) return false;
    exposureThread_.Join();
    return true;
}

// Register 0 goes back to 0 before the pause (a cancel) or after it (a
// cancel with readout). The pause delays the next start alone, which waits
// it out: the cancel returns once the read it ends is out. flagquit, raised
// first so that a waiting read ends at once, ends a DDR wait or read and the
// thread's phase, which is waited for.
// A cancel with no start since the last one that reached the camera has
// nothing to end there: it sends nothing and leaves that pause as it is, so
// that a start waiting for it gets its turn however often an abort button
// is pressed meanwhile. A pause under way ends no sooner for a cancel that
// reaches the camera. Its write and its pause are one step for the starts,
// which look at the pause under the same lock.
uint32_t ZRVG3K97BASE::Cancel(void* handle, uint32_t pauseMs, bool withReadout) {
    flagquit = 1;
    {
        const std::lock_guard<std::mutex> hold(pause_);
        if (startedSinceCancel_) {
            startedSinceCancel_ = false;
            if (!withReadout) WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
            const DWORD end = timeGetTime() + pauseMs;
            if (!pausing_ || int32_t(end - pauseEnd_) > 0) pauseEnd_ = end;
            pausing_ = true;
            gateAfterPause_ = gateAfterPause_ || withReadout;
        }
    }
    const uint32_t result = ZRVG3COOLBASE::CancelExposing(handle);
    // The assembly length is the reader's while it runs.
    if (withReadout && !k97ReaderRuns(handle)) {
        const uint32_t index = ZORVEX_handle2index(handle);
        if (index != NO_RECORD) cydev[index].RawDataLen = 0;
    }
    EmptyAsyQCamQueue(handle);
    return ExposureThreadEnded(handle) ? result : ZORVEX_ERROR;
}

uint32_t ZRVG3K97BASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG3K97BASE|CancelExposing|CancelExposing");
    return Cancel(handle, CANCEL_PAUSE_MS, false);
}

uint32_t ZRVG3K97BASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3K97BASE|CancelExposingAndReadout|CancelExposingAndReadout");
    return Cancel(handle, CANCEL_READOUT_PAUSE_MS, true);
}

uint32_t ZRVG3K97BASE::StartPauseLeftMs() const {
    const std::lock_guard<std::mutex> hold(pause_);
    const int32_t left = pausing_ ? int32_t(pauseEnd_ - timeGetTime()) : 0;
    return left > 0 ? uint32_t(left) : 0;
}

void ZRVG3K97BASE::EndPause(void* handle) {
    bool gate = false;
    {
        const std::lock_guard<std::mutex> hold(pause_);
        startedSinceCancel_ = true;
        if (!pausing_ || int32_t(pauseEnd_ - timeGetTime()) > 0) return;
        pausing_ = false;
        gate = gateAfterPause_;
        gateAfterPause_ = false;
    }
    if (gate) WriteCMOSReg(handle, k97::SENSOR_GATE, GATE_OPEN);
}

ZRVG3K97BASE::Programming::Programming(ZRVG3K97BASE& camera, void* handle) : camera_(camera) {
    camera_.EndPause(handle);
}

// A cancel that came while the start programmed the camera did not see the
// rest of it.
ZRVG3K97BASE::Programming::~Programming() {
    const std::lock_guard<std::mutex> hold(camera_.pause_);
    camera_.startedSinceCancel_ = true;
}

// The thread uses the handle and this object, which a release frees after
// the close: it ends first (a thread that outlived the bounded wait is
// joined all the same; its requests fail fast on the closed device).
uint32_t ZRVG3K97BASE::DisConnectCamera(void* handle) {
    flagquit = 1;
    const bool ended = ExposureThreadEnded(handle);
    StopStreamReader(handle);
    closeCamera();
    exposureThread_.Join();
    ZLOG("ZORVEX|ZRVG3K97BASE|DisConnectCamera|DisConnectCamera");
    return ended ? 0 : ZORVEX_ERROR;
}

uint32_t ZRVG3K97BASE::ReadSingleFrame(void* handle, const char* name, uint32_t frames, uint32_t unit, bool mono,
                                       uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                       uint8_t* data) {
    uint64_t n = 0;
    if (!PrepareDDRPicture(name, pW, pH, pBpp, pChannels, data, &n, false)) return ZORVEX_ERROR;
    badframenum = 0;
    if (mono) ZLOG("ZORVEX|%s|GetSingleFrame|  ++++++++++++++ %d %d %d", name, chipoutputsizex, chipoutputsizey,
                   chipoutputbits);
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    StopStreamReader(handle);
    if (mono) isreadingframe = 1;
    const uint32_t read = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, frames, K97_DDR_KP1,
                                                K97_DDR_KP2, unit, 0, rawarray, 0);
    if (mono) isreadingframe = 0;
    // A wait that gave up leaves the camera exposing: the read asks again.
    if (SingleWaitGaveUp(handle)) return ZORVEX_ERROR;
    if (!mono) StopFPGARun(handle);
    if (read != 0) {
        ZLOG("ZORVEX|%s|GetSingleFrame|the DDR did not fill in time", name);
        return ZORVEX_ERROR;
    }
    if (mono) ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame ReadAsyQCamLiveFrame success", name);
    ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrameFrame chipoutputsizex * chipoutputsizey * chipoutputbits_t / 8=%d",
         name, static_cast<uint32_t>(n));
    ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame Success", name);
    DeliverPixels(Path::Single, handle, data);
    // The region was checked before the read; the lines follow the steps.
    if (!RegionFits()) {
        ZLOG("ZORVEX|%s|GetSingleFrame|((roixstart %d + roixsize %d) <= chipoutputsizex %d) && ((roiystart %d + "
             "roiysize %d) <= chipoutputsizey %d)",
             name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
    } else if (mono) {
        ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame  SOFTROI  chipoutputsizex chipoutputsize y %d %d", name,
             chipoutputsizex, chipoutputsizey);
        ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame  SOFTROI  roixstart roiystart  %d %d", name, roixstart,
             roiystart);
        ZLOG("ZORVEX|%s|GetSingleFrame|GetSingleFrame  SOFTROI  roixsize roiysize  %d %d", name, roixsize, roiysize);
    }
    ZLOG(debayeronoff != 0 ? "ZORVEX|%s|GetSingleFrame|debayer" : "ZORVEX|%s|GetSingleFrame|no debayer", name);
    exposurestate = K97_EXPOSURE_DONE;
    return 0;
}

// The frame is cleared once its shot is in the DDR, not before the wait:
// the read lets callers of the stream lock through only while it waits, and
// a fresh buffer's clearing took seconds on a loaded machine, by when the
// shot was in.
void ZRVG3K97BASE::BeforeDDRTransfer(uint64_t frameBytes) {
    if (rawarray != nullptr) std::memset(rawarray, 0, std::min<uint64_t>(frameBytes, GetChipMemoryLength()));
}

uint32_t ZRVG3K97BASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                      uint8_t* data) {
    return ReadSingleFrame(handle, "ZRVG3K97BASE", 1, k97::DDR_UNIT, false, pW, pH, pBpp, pChannels, data);
}

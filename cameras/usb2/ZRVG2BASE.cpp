// The family's shared operations: controls and ranges by type, the first
// programming, stream start and stop, binning, guide port, stream and guide
// modes. The frame getters are in ZRVG2BASE_frames.cpp.
#include "cameras/usb2/ZRVG2BASE.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cameras/usb2/ControlRows.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {


using usb2::among;
using usb2::offered;
using usb2::setRange;

bool colourType(int32_t type) { return among(type, {3003, 3008, 3011, 3012, 3015}); }

}  // namespace

ZRVG2BASE::ZRVG2BASE() {
    ZLOG("ZORVEX|ZRVG2BASE|ZRVG2BASE|ZRVG2BASE");
    islive = 0;
    badframenum = 0;
    isreadingout = 0;
    flagquit = 1;  // the first single exposure starts the stream
    guideportonoff = 1;
    guide16bit = 1;
}

ZRVG2BASE::~ZRVG2BASE() { ZLOG("ZORVEX|ZRVG2BASE|~ZRVG2BASE|~ZRVG2BASE"); }

// ---- Controls and ranges ----

uint32_t ZRVG2BASE::IsChipHasFunction(uint32_t controlId) {
    const int32_t t = camtype;
    if (usb2::offeredByEveryModel(controlId)) return 0;
    switch (controlId) {
        case CONTROL_BRIGHTNESS:
            ZLOG("ZORVEX|ZRVG2BASE|IsChipHasFunction|CONTROL_BRIGHTNESS camtype = %d", t);
            return offered(t != 3016);
        case CONTROL_CONTRAST:
            ZLOG("ZORVEX|ZRVG2BASE|IsChipHasFunction|CONTROL_CONTRAST camtype = %d", t);
            return offered(t != 3016);
        case CONTROL_GAMMA:
            ZLOG("ZORVEX|ZRVG2BASE|IsChipHasFunction|CONTROL_GAMMA camtype = %d", t);
            return offered(t != 3016);
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN:
        case CAM_ISCOLOR:
            return offered(colourType(t));
        case CAM_BAYERTYPE:
            return colourType(t) ? bayerpattern : ZRVCAM_FAILED;
        case CONTROL_ST4PORT:
            return 0;
        case CONTROL_OFFSET:
            return offered(among(t, {3002, 3003, 3012}));
        case CONTROL_BITSMODE:
        case CAM_BITS16:
        case CONTROL_GUIDEMODE:
            return offered(among(t, {3002, 3003, 3008, 3011, 3012, 3014}));
        case CONTROL_DEROWNOISE:
            return offered(t == 3001);
        case CAM_FEATURE31:
            return offered(t == 3002);
        case CAM_SENSORTEMP:
            return offered(among(t, {3002, 3003}));
        default:
            return ZRVCAM_FAILED;
    }
}

uint32_t ZRVG2BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    const int32_t t = camtype;
    if (usb2::rangeOfEveryModel(controlId, min, max, step)) return 0;
    if (IsChipHasFunction(controlId) == 0 && usb2::rangeWhereOffered(controlId, min, max, step)) return 0;
    switch (controlId) {
        case CONTROL_BRIGHTNESS:
        case CONTROL_CONTRAST:
            if (t == 3016) return ZRVCAM_FAILED;
            setRange(min, max, step, -1.0, 1.0, 0.1);
            return 0;
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN: {
            if (!colourType(t)) return ZRVCAM_FAILED;
            const double hi = t == 3012 ? 40 : t == 3015 ? 200 : t == 3003 ? 127 : 150;
            setRange(min, max, step, t == 3015 ? 50 : 0, hi, 1);
            return 0;
        }
        case CONTROL_GAMMA:
            if (t == 3016) return ZRVCAM_FAILED;
            setRange(min, max, step, 0, 2.0, 0.1);
            return 0;
        case CONTROL_GAIN: {
            const double lo = among(t, {3001, 3011, 3014, 3015}) ? 0 : 1;
            const double hi = t == 3014 ? 66 : t == 3003 ? 22 : t == 3002 ? 29 : 100;
            setRange(min, max, step, lo, hi, 1);
            return 0;
        }
        case CONTROL_OFFSET:
            if (IsChipHasFunction(controlId) != 0) return ZRVCAM_FAILED;
            setRange(min, max, step, t == 3012 ? 0 : 1, t == 3012 ? 255 : 512, 1);
            return 0;
        case CONTROL_USBTRAFFIC:
            setRange(min, max, step, 0, among(t, {3011, 3015}) ? 60 : 255, 1);
            return 0;
        default:
            ZLOG("ZORVEX|ZRVG2BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
            return ZRVCAM_FAILED;
    }
}

// ---- First programming ----

uint32_t ZRVG2BASE::ApplyWhiteBalance(void* handle, const char* what) {
    struct Step {
        uint32_t control;
        uint32_t (ZRVG2BASE::*set)(void*, double);
        double ZRVBASE::*value;
        const char* name;
    };
    const Step steps[] = {
        {CONTROL_WBRED, &ZRVG2BASE::SetChipWBRed, &ZRVBASE::camred2green, "SetChipWBRed"},
        {CONTROL_WBGREEN, &ZRVG2BASE::SetChipWBGreen, &ZRVBASE::camgreen, "SetChipWBGreen"},
        {CONTROL_WBBLUE, &ZRVG2BASE::SetChipWBBlue, &ZRVBASE::camblue2green, "SetChipWBBlue"},
    };
    for (const Step& s : steps) {
        if (IsChipHasFunction(s.control) != 0) continue;
        const uint32_t r = (this->*s.set)(handle, this->*s.value);
        if (r != 0) {
            if (what != nullptr) ZLOG("ZORVEX|ZRVG2BASE|%s|%s %s error", what, what, s.name);
            return r;
        }
    }
    return 0;
}

uint32_t ZRVG2BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG2BASE|InitChipRegs|ZRVG2BASE InitChipRegs");
    SendLongExposure(handle, 0);
    const uint32_t r = SetChipSpeed(handle, setspeed);
    if (r != 0) return r;
    InitCmos(handle);
    return ProgramSettings(handle);
}

// The whole image at bin 1. The depth is the one in force: a new opening
// starts at the mode's own, and an init keeps the depth the program set.
uint32_t ZRVG2BASE::ProgramSettings(void* handle) {
    const auto failed = [](uint32_t result, const char* what) {
        if (result != 0) ZLOG("ZORVEX|ZRVG2BASE|InitChipRegs|InitChipRegs %s error", what);
        return result != 0;
    };
    programmed = true;
    camxbin = camybin = 1;
    uint32_t r = 0;
    if (failed(r = SetChipResolution(handle, 0, 0, ccdimagew, ccdimageh), "SetChipResolution") ||
        failed(r = SetChipUSBTraffic(handle, usbtraffic), "SetChipUSBTraffic") ||
        failed(r = SetChipExposeTime(handle, camtime), "SetChipExposeTime") ||
        (IsChipHasFunction(CONTROL_OFFSET) == 0 && failed(r = SetChipOffset(handle, camoffset), "SetChipOffset")) ||
        failed(r = SetChipBitsMode(handle, DepthInForce()), "SetChipBitsMode") ||
        (r = ApplyWhiteBalance(handle, "InitChipRegs")) != 0 || failed(r = SetChipGain(handle, camgain), "SetChipGain")) {
        return r;
    }
    return 0;
}

uint32_t ZRVG2BASE::ReSetParams2cam(void* handle) {
    ZLOG("ZORVEX|ZRVG2BASE|ReSetParams2cam|ReSetParams2cam");
    uint32_t r = SetChipUSBTraffic(handle, usbtraffic);
    if (r == 0) r = SetChipSpeed(handle, setspeed);
    if (r == 0) r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = ApplyWhiteBalance(handle, nullptr);
    if (r != 0) return r;
    return SetChipGain(handle, camgain);
}

uint32_t ZRVG2BASE::SetChipWBGreen(void* /*handle*/, double value) {
    camgreen = value;
    return 0;
}

double ZRVG2BASE::GetChipSpeed(void* /*handle*/) {
    ZLOG("ZORVEX|ZRVG2BASE|GetChipSpeed|GetChipSpeed %d", setspeed);
    return setspeed;
}

uint32_t ZRVG2BASE::DepthInForce() const {
    const uint32_t set = programbits.load();
    return set != 0 ? set : plainbits;
}

// ---- Stream start and stop ----

uint32_t ZRVG2BASE::SendLongExposure(void* handle, uint32_t ms) {
    uint8_t block[4] = {0, static_cast<uint8_t>(ms >> 16), static_cast<uint8_t>(ms >> 8), static_cast<uint8_t>(ms)};
    const uint32_t result = vendTXD(handle, usb2::REQ_LONG_EXPOSURE, block, sizeof block);
    shortexposure = (ms & 0xFFFFFF) == 0 && result == 0;
    return result;
}

uint32_t ZRVG2BASE::SendByte(void* handle, uint8_t request, uint8_t value) {
    return vendTXD(handle, request, &value, 1);
}

void ZRVG2BASE::SensorWrite(void* handle, uint16_t reg, uint32_t value, uint32_t* result) {
    *result = FirstFailure(*result, I2CTwoWrite(handle, reg, static_cast<uint16_t>(value)));
}

uint32_t ZRVG2BASE::WholeMicroseconds(double microseconds) {
    const double t = std::isfinite(microseconds) && microseconds > 0 ? std::min(microseconds, 4294967295.0) : 0;
    return static_cast<uint32_t>(t);
}

uint32_t ZRVG2BASE::WriteIntegrationRows(void* handle, const SensorTiming& timing, uint32_t whole) {
    const double rows = timing.rowTime > 0 ? (whole + timing.overhead) / timing.rowTime : 1;
    return I2CTwoWrite(handle, timing.rowsRegister,
                       std::max<uint16_t>(static_cast<uint16_t>(static_cast<uint32_t>(rows)), 1));
}

uint32_t ZRVG2BASE::RetimeExposure(void* handle, const SensorTiming& timing) {
    const uint32_t whole = WholeMicroseconds(camtime);
    if (!shortexposure || whole > timing.longest) return SetChipExposeTime(handle, camtime);
    return WriteIntegrationRows(handle, timing, whole);
}

ZRVG2BASE::FrameSettings ZRVG2BASE::Settings() const {
    return {camspeed,    streammode,  chipoutputbits,  cambits,        guide16bit,
            chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey, camxbin,
            camybin,     roixstart,   roiystart,       roixsize,        roiysize,
            regionx,     regiony,     regionxsize,     regionysize};
}

ZRVG2BASE::StepSettings ZRVG2BASE::Steps() const {
    return {camtime.load(), camgain, camred2green, camblue2green, camgreen};
}

void ZRVG2BASE::NoteStreamSettings() {
    streamchanges = settingchanges.load();
    streamsettings = Settings();
    streamsteps = Steps();
}

// A 12-bit read-out comes in 16-bit samples: `cambits` is the depth on the
// wire as much as the delivered one.
void ZRVG2BASE::StartReader(void* handle) {
    const uint64_t bytes = uint64_t(chipoutputsizex) * chipoutputsizey * cambits / 8;
    InitAsyQCamLive(handle, static_cast<int32_t>(chipoutputsizex), static_cast<int32_t>(chipoutputsizey),
                    static_cast<int32_t>(cambits), bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    BeginAsyQCamLive(handle, true);
}

// The gain is written once more, one step up (the camera takes the new
// setting so), then the user's again: starts do not raise the stored gain.
void ZRVG2BASE::SendStartSettings(void* handle, bool regain) {
    if (regain) {
        const double gain = camgain;
        SetChipGain(handle, gain);
        SetChipGain(handle, gain + 1.0);
        SetChipGain(handle, gain);
    }
    ReSetParams2cam(handle);
}

// The camera keeps its frame output running while no reader takes it: the
// start request drops what it holds and the frame it is making, and comes
// after the settings, so its first frame begins under them.
uint32_t ZRVG2BASE::StartStream(void* handle, bool regain) {
    StopAsyQCamLive(handle);
    islive = 0;
    SendStartSettings(handle, regain);
    const uint32_t result = beginVideo(handle);
    StartReader(handle);
    NoteStreamSettings();
    islive = 1;
    return result;
}

bool ZRVG2BASE::FollowSettings(void* handle) {
    if (islive != 1) return false;
    if (settingchanges.load() == streamchanges && Settings() == streamsettings) {
        if (Steps() != streamsteps) {
            UpdateParameters(handle);
            streamsteps = Steps();
        }
        if (!SettingsUnsent()) return false;
    }
    ZLOG("ZORVEX|%s|FollowSettings|a setting changed or was not taken: the stream starts again", LogName());
    StopAsyQCamLive(handle);
    UpdateParameters(handle);
    beginVideo(handle);
    StartReader(handle);
    NoteStreamSettings();
    return true;
}

uint32_t ZRVG2BASE::StoreAndRegain(void* handle, double& setting, double value) {
    setting = value;
    return SetChipGain(handle, camgain);
}

void ZRVG2BASE::ClampRegionToReadout() {
    const char* name = LogName();
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d", name,
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", name, roixstart, roiystart,
         roixsize, roiysize);
    if (roixstart > chipoutputsizex || roixsize > chipoutputsizex - roixstart) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", name, roixstart, roixsize,
             chipoutputsizex);
        roixstart = 0;
        roixsize = chipoutputsizex;
    }
    if (roiystart > chipoutputsizey || roiysize > chipoutputsizey - roiystart) {
        ZLOG("ZORVEX|%s|SetChipResolution|roiystart %d + roiysize %d > chipoutputsizey %d", name, roiystart, roiysize,
             chipoutputsizey);
        roiystart = 0;
        roiysize = chipoutputsizey;
    }
}

void ZRVG2BASE::RememberRegion(uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    regionx = x * camxbin;
    regiony = y * camybin;
    regionxsize = xsize * camxbin;
    regionysize = ysize * camybin;
    ShowRegion();
}

void ZRVG2BASE::ShowRegion() {
    const uint32_t xbin = std::max(camxbin, 1u), ybin = std::max(camybin, 1u);
    onlyStartX = regionx / xbin;
    onlyStartY = regiony / ybin;
    onlySizeX = regionxsize / xbin;
    onlySizeY = regionysize / ybin;
}

uint32_t ZRVG2BASE::FinishResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize,
                                     uint32_t written) {
    totalp = 1;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    RememberRegion(x, y, xsize, ysize);
    psize = chipoutputsizex * chipoutputsizey * cambits / 8;
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    lastcambits = cambits;
    lastcamxbin = camxbin;
    lastcamybin = camybin;
    ClampRegionToReadout();
    const uint32_t result = FirstFailure(written, KeepSettingsInForce(handle));
    if (result != 0) ClearLastGeometry();
    return result;
}

// After a bin change the region in force is the same part of the image in
// pixels of the new bin: reapplying it never moves it, nor refuses it. The
// whole image stands in before any region was set.
uint32_t ZRVG2BASE::ReapplyRegion(void* handle) {
    const uint32_t xbin = std::max(camxbin, 1u), ybin = std::max(camybin, 1u);
    if (regionxsize == 0 || regionysize == 0) return SetChipResolution(handle, 0, 0, ccdimagew / xbin, ccdimageh / ybin);
    return SetChipResolution(handle, regionx / xbin, regiony / ybin, regionxsize / xbin, regionysize / ybin);
}

void ZRVG2BASE::ClearLastGeometry() { lastx = lasty = lastxsize = lastysize = lastcambits = 0; }

// The queue is emptied from the consumer's side: the I/O thread may be
// putting a frame meanwhile. A running stream whose frames were made under
// other settings starts again.
uint32_t ZRVG2BASE::BeginSingleExposure(void* handle) {
    EmptyAsyQCamQueue(handle);
    ZLOG("ZORVEX|ZRVG2BASE|BeginSingleExposure|BeginSingleExposure");
    const uint32_t switched = EnterStreamMode(handle, 0);
    if (switched != 0) return switched;
    if (flagquit == 0 && islive == 1) {
        FollowSettings(handle);
        ZLOG("ZORVEX|ZRVG2BASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY");
        return ZORVEX_READ_DIRECTLY;
    }
    flagquit = 0;
    const uint32_t result = StartStream(handle, RegainsAtSingleStart());
    return result != 0 ? result : ZORVEX_READ_DIRECTLY;
}

uint32_t ZRVG2BASE::BeginLiveExposure(void* handle) {
    EmptyAsyQCamQueue(handle);
    ZLOG("ZORVEX|ZRVG2BASE|BeginLiveExposure|BeginLiveExposure");
    const uint32_t switched = EnterStreamMode(handle, 1);
    if (switched != 0) return switched;
    flagquit = 0;
    return StartStream(handle, true);
}

uint32_t ZRVG2BASE::EnterStreamMode(void* handle, uint8_t mode) {
    if (streammode == mode) return 0;
    StopStream(handle);
    return TakeStreamModeForStart(handle, mode, LogName());
}

uint32_t ZRVG2BASE::StopStream(void* handle) {
    islive = 0;
    StopAsyQCamLive(handle);
    ClearLastGeometry();
    flagquit = 1;
    return 0;
}

uint32_t ZRVG2BASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG2BASE|StopLiveExposure|StopLiveExposure");
    return StopStream(handle);
}

uint32_t ZRVG2BASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG2BASE|CancelExposing|ZRVG2BASE CancelExposing");
    return StopStream(handle);
}

uint32_t ZRVG2BASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG2BASE|CancelExposingAndReadout|ZRVG2BASE CancelExposingAndReadout");
    return CancelExposing(handle);
}

uint32_t ZRVG2BASE::DropVoidedExposure(void* handle) {
    ZLOG("ZORVEX|%s|DropVoidedExposure|the voided exposure's frames go, the stream runs on", LogName());
    EmptyAsyQCamQueue(handle);
    return 0;
}

// The stream ends as at a stop, so that the camera opened again starts it
// as a new one does, and is programmed again by its init.
uint32_t ZRVG2BASE::DisConnectCamera(void* handle) {
    StopStream(handle);
    programmed = false;
    shortexposure = false;
    ZLOG("ZORVEX|ZRVG2BASE|DisConnectCamera|DisConnectCamera");
    return 0;
}

// ---- Binning, guide port, modes ----

// The region in force stays the same part of the image: the effective area
// shows it in pixels of the new bin.
uint32_t ZRVG2BASE::SetChipBinMode(void* /*handle*/, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|ZRVG2BASE|SetChipBinMode|SetChipBinMode %d %d", xbin, ybin);
    const uint64_t mode = uint64_t(xbin) * 10 + ybin;
    if (mode != 11 && mode != 22) {
        ZLOG("ZORVEX|ZRVG2BASE|SetChipBinMode|the settings not support,using the defaut binmode %d%d", xbin, ybin);
    }
    const bool two = mode == 22;
    const uint32_t r = IsChipHasFunction(two ? CAM_BIN2X2MODE : CAM_BIN1X1MODE);
    if (r != 0) {
        ZLOG(two ? "ZORVEX|ZRVG2BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"
                 : "ZORVEX|ZRVG2BASE|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?");
        return r;
    }
    camxbin = camybin = two ? 2 : 1;
    ShowRegion();
    return 0;
}

// Blocks for the whole pulse; the press and the release are separate requests.
// An unknown direction presses no line: refused at once, without the wait.
uint32_t ZRVG2BASE::Send2GuiderPort(void* handle, uint32_t direction, uint16_t durationMs) {
    ZLOG("ZORVEX|ZRVG2BASE|Send2GuiderPort|Send2GuiderPort");
    struct Line {
        uint16_t value, index;
    };
    constexpr Line LINES[] = {{1, 0x80}, {2, 0x40}, {2, 0x20}, {1, 0x10}};
    if (direction >= 4) {
        ZLOG("ZORVEX|ZRVG2BASE|Send2GuiderPort|direction %d refused", direction);
        return ZRVCAM_FAILED;
    }
    const Line line = LINES[direction];
    uint8_t unused[2] = {0, 0};
    uint32_t r = vendTXD_Ex(handle, usb2::REQ_GUIDE_PULSE, line.value, line.index, unused, sizeof unused);
    Sleep(durationMs);
    r |= vendTXD_Ex(handle, usb2::REQ_GUIDE_PULSE, line.value, 0, unused, sizeof unused);
    return r;
}

uint32_t ZRVG2BASE::FocusWindowStart(int64_t centre, uint32_t size, uint32_t rows) {
    const int64_t start = centre - int64_t(size / 2);
    if (start + int64_t(size) > int64_t(rows)) return rows > size ? rows - size : 0;
    return start < 0 ? 0 : static_cast<uint32_t>(start);
}

// The 728-row window of the colour 1280 x 960 camera; the other classes
// bring their own.
uint32_t ZRVG2BASE::SetFocusSetting(void* /*handle*/, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG2BASE|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    roixstart = 0;
    roixsize = 728;
    roiysize = 200;
    roiystart = FocusWindowStart(y, 200, 512);
    camxbin = camybin = 1;
    camx = 728;
    camy = 512;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    return 0;
}

// The stream is stopped by then (the export ends live video or the
// exposure first). Before the first init the mode waits for it. What the
// mode decides: read-out, depth, traffic and speed.
uint32_t ZRVG2BASE::SetStreamMode(void* handle, uint8_t mode) {
    ZLOG("ZORVEX|ZRVG2BASE|SetStreamMode|SetStreamMode %d", mode);
    const uint8_t next = mode == 1 ? 1 : 0;
    if (next == streammode) return 0;
    streammode = next;
    if (!programmed) return 0;
    ClearLastGeometry();
    uint32_t r = ReapplyRegion(handle);
    if (r == 0) r = SetChipBitsMode(handle, DepthInForce());
    if (r == 0) r = SetChipUSBTraffic(handle, usbtraffic);
    if (r == 0) r = SetChipSpeed(handle, setspeed);
    return r;
}

double ZRVG2BASE::GetChipBitsMode(void* handle) {
    return streammode == 0 && guide16bit == 1 ? 16.0 : ZRVBASE::GetChipBitsMode(handle);
}

uint32_t ZRVG2BASE::SetGuideModeOnOff(void* handle, double on) {
    guideportonoff = on == 1.0 ? 1 : 0;
    if (streammode == 1 || !programmed) return 0;
    return SetChipBitsMode(handle, DepthInForce());
}

// The camera may run under anything a failed call left: the next start or
// read starts the stream again behind the settings in force, and the region
// is written again.
void ZRVG2BASE::ForgetSentSettings() {
    streamsettings.fill(0xFFFFFFFFu);
    ClearLastGeometry();
}

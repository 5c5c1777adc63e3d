// The USB3 frame paths: the camera streams continuously, the stream reader
// cuts whole frames into the record's queue, and a frame read turns one
// queued raw frame into the picture asked for (byte order, 8-bit reduction,
// region, lookup table, debayer or software binning, GPS header). A single
// frame is the next whole frame of the same stream.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "cameras/usb3/GPSFrameHeader.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "cameras/usb3/ZRVG3BASE.h"
#include "platform/win32.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/ZORVEX3A.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "sdk/StartReadings.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint32_t GPS_AREA_ROWS = 11;  // the header area: chipoutputsizex x 11 bytes
// Short exposures poll the queue without a pause.
constexpr double POLL_PAUSE_FROM_US = 10000;

}  // namespace

// ---- Stream start and stop ----

uint64_t ZRVG3BASE::RawFrameBytes() const {
    const uint64_t depth = (chipoutputbits + 7) & ~7u;
    return uint64_t(chipoutputsizex) * chipoutputsizey * depth / 8;
}

void ZRVG3BASE::StartStream(void* handle, bool atFrameStart) {
    ForgetStreamSettings();
    streamchanges_ = settingchanges.load();
    const int32_t depth = static_cast<int32_t>((chipoutputbits + 7) & ~7u);
    const uint64_t bytes = RawFrameBytes();
    InitAsyQCamLive(handle, static_cast<int32_t>(chipoutputsizex), static_cast<int32_t>(chipoutputsizey), depth,
                    bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    BeginAsyQCamLive(handle, atFrameStart);
}

// A stream still running for another geometry (the region or the depth
// changed after it started) is set up again; otherwise no frame of the new
// geometry would ever be read.
void ZRVG3BASE::FollowStreamGeometry(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD || cydev[index].Live.load() == 0) return;
    const CYDEV& d = cydev[index];
    const int32_t depth = static_cast<int32_t>((chipoutputbits + 7) & ~7u);
    if (uint32_t(d.liveX.load()) != chipoutputsizex || uint32_t(d.liveY.load()) != chipoutputsizey ||
        d.liveDepth.load() != depth) {
        StartStream(handle);
    }
}

// ---- Frames of the settings in force ----

bool ZRVG3BASE::FrameSettings::operator==(const FrameSettings& o) const {
    return exposure == o.exposure && gain == o.gain && offset == o.offset && std::equal(region, region + 4, o.region) &&
           std::equal(roi, roi + 4, o.roi) && std::equal(output, output + 4, o.output) && xbin == o.xbin &&
           ybin == o.ybin && bits == o.bits && outputbits == o.outputbits && mode == o.mode;
}

ZRVG3BASE::FrameSettings ZRVG3BASE::SettingsInForce() const {
    return {camtime.load(),
            camgain,
            camoffset,
            {onlyStartX, onlyStartY, onlySizeX, onlySizeY},
            {roixstart, roiystart, roixsize, roiysize},
            {chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey},
            camxbin,
            camybin,
            cambits,
            chipoutputbits,
            streammode};
}

bool ZRVG3BASE::RestartCameraFrame(void*) { return false; }

void ZRVG3BASE::StopRunningReader(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD && cydev[index].Live.load() != 0) StopAsyQCamLive(handle);
}

void ZRVG3BASE::RestartReader(void* handle, bool atFrameStart) {
    StopRunningReader(handle);
    StartStream(handle, atFrameStart);
    NoteStreamSettings();
}

void ZRVG3BASE::NoteStreamSettings() {
    streamsettings_ = SettingsInForce();
    streamchanges_ = settingchanges.load();
    streamsettingsvalid_ = true;
}

// A reader that ran through the camera's restart could hold the start of a
// frame that never ends, and it cuts in at the first frame end: the frame
// the camera just began would be lost. So where the restart begins a whole
// frame, the reader stops first and reads that frame from its first byte.
void ZRVG3BASE::RestartFrames(void* handle) {
    ZLOG("ZORVEX|%s|RestartFrames|frames from here on", SharedLogName());
    const bool whole = RestartBeginsWholeFrame();
    if (whole) StopRunningReader(handle);
    if (RestartCameraFrame(handle)) {
        RestartReader(handle, whole);
    } else {
        KeepFrameInFlight(handle);
    }
}

// A reader started in the middle of a frame would cut in at its end and lose
// it: a running one goes on, and only what came in before is dropped.
void ZRVG3BASE::KeepFrameInFlight(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index == NO_RECORD || cydev[index].Live.load() == 0) {
        RestartReader(handle);
        return;
    }
    FollowStreamGeometry(handle);
    DropArrivedAsyQCamFrames(handle);
    NoteStreamSettings();
}

// Every setting the program changed counts (white balance, speed and USB
// traffic among them), the library's own automatic steps do not. A camera
// that cannot begin a new frame on request keeps its stream: what came in
// before a change since the reader started is dropped, and the frame it
// sends next is taken whole.
void ZRVG3BASE::FollowSettings(void* handle) {
    const uint32_t changes = settingchanges.load();
    if (streamsettingsvalid_ && changes == streamchanges_ && SettingsInForce() == streamsettings_) return;
    if (RestartBeginsWholeFrame()) {
        ZLOG("ZORVEX|%s|FollowSettings|the settings changed: frames from here on", SharedLogName());
        RestartFrames(handle);
        return;
    }
    if (RestartCameraFrame(handle)) {
        ZLOG("ZORVEX|%s|FollowSettings|the settings changed: frames from here on", SharedLogName());
        RestartReader(handle);
        return;
    }
    if (changes != streamchanges_) {
        ZLOG("ZORVEX|%s|FollowSettings|a setting changed: what came in before is dropped", SharedLogName());
        DropArrivedAsyQCamFrames(handle);
    }
    NoteStreamSettings();
}

void ZRVG3BASE::KeepStreamSettings() {
    if (streamsettingsvalid_) streamsettings_ = SettingsInForce();
}

void ZRVG3BASE::StopStreamReader(void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    if (isasylive == 1 || (index != NO_RECORD && cydev[index].Live.load() != 0)) StopAsyQCamLive(handle);
    isasylive = 0;
}

uint32_t ZRVG3BASE::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|BeginLiveExposure| START");
    SwitchStreamMode(handle, 1, SharedLogName());
    flagquit = 0;
    EmptyAsyQCamQueue(handle);
    ZLOG("ZORVEX|ZRVG3BASE|BeginLiveExposure|BeginLiveExposure");
    uint8_t on = 1;
    const uint32_t result = vendTXD(handle, REQ_RUN, &on, 1);
    ReSetParams2cam(handle);
    StartStream(handle);
    isasylive = 1;
    ZLOG("ZORVEX|ZRVG3BASE|BeginLiveExposure| END");
    return result;
}

namespace {

uint32_t stopStream(ZRVG3BASE& camera, void* handle) {
    StopAsyQCamLive(handle);
    camera.isasylive = 0;
    camera.flagquit = 1;
    return 0;
}

}  // namespace

uint32_t ZRVG3BASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|StopLiveExposure|StopLiveExposure");
    ClearLastGeometry();
    return stopStream(*this, handle);
}

uint32_t ZRVG3BASE::CancelExposing(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|CancelExposing|ZRVG3BASE CancelExposing");
    ClearLastGeometry();
    return stopStream(*this, handle);
}

uint32_t ZRVG3BASE::CancelExposingAndReadout(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|CancelExposingAndReadout|ZRVG3BASE CancelExposingAndReadout");
    ClearLastGeometry();
    return stopStream(*this, handle);
}

// The camera begins a new frame and the frames received before are
// dropped, so the next read delivers a frame exposed after this call.
uint32_t ZRVG3BASE::BeginSingleExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3BASE|BeginSingleExposure|ZRVG3BASE BeginSingleExposure");
    ZLOG("ZORVEX|ZRVG3BASE|BeginSingleExposure|START");
    EmptyAsyQCamQueue(handle);
    if (flagquit == 0) {
        RestartFrames(handle);
        ZLOG("ZORVEX|ZRVG3BASE|BeginSingleExposure|ZORVEX_READ_DIRECTLY");
        return ZORVEX_READ_DIRECTLY;
    }
    uint8_t on = 1;
    const uint32_t result = vendTXD(handle, REQ_RUN, &on, 1);
    ReSetParams2cam(handle);
    RestartFrames(handle);
    flagquit = 0;
    isasylive = 1;
    ZLOG("ZORVEX|ZRVG3BASE|BeginSingleExposure|BeginSingleExposure and start thread");
    return result != 0 ? result : ZORVEX_READ_DIRECTLY;
}

// ---- Frame reads ----

bool ZRVG3BASE::RegionFits() const {
    return usb3shared::Fits(roixstart, roixsize, chipoutputsizex) &&
           usb3shared::Fits(roiystart, roiysize, chipoutputsizey);
}

bool ZRVG3BASE::AnyChangeFlag() const {
    return isexposureupdate == 1 || isgainupdate == 1 || iswbupdate == 1 || isoffsetupdate == 1 ||
           isbitsupdate == 1 || isspeedupdate == 1 || isresolutionupdate == 1 || isusbtrafficupdate == 1;
}

// The raw frame, the region at the output depth and the delivered picture all
// stay inside the buffers (the caller's is GetZORVEXMemLength bytes).
bool ZRVG3BASE::BuffersHold(uint64_t rawBytes) {
    const char* name = SharedLogName();
    const uint64_t bytesPerSample = (uint64_t(cambits) + 7) / 8;
    const uint64_t rawAtOutputDepth = uint64_t(chipoutputsizex) * chipoutputsizey * bytesPerSample;
    const uint64_t channels = debayeronoff != 0 ? 3 : 1;
    const uint64_t picture = uint64_t(roixsize) * roiysize * bytesPerSample * channels;
    const uint64_t largest = std::max({rawBytes, rawAtOutputDepth, picture});
    if (rawarray != nullptr && roiarray != nullptr && largest <= GetChipMemoryLength()) return true;
    ZLOG("ZORVEX|%s|GetLiveFrame|frame of %llu bytes does not fit the buffers", name,
         static_cast<unsigned long long>(largest));
    return false;
}

uint32_t ZRVG3BASE::GetLiveFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                 uint8_t* data) {
    return ReadFrame(Path::Live, handle, pW, pH, pBpp, pChannels, data);
}

uint32_t ZRVG3BASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                   uint8_t* data) {
    return ReadFrame(Path::Single, handle, pW, pH, pBpp, pChannels, data);
}

// After a change, or once the class forgot what it sent, the read sends
// what the setters stored, a new geometry among it on some classes, which
// changes what the readings say: it does so under the record's settings
// lock, the readings published meanwhile, as a start does.
void ZRVG3BASE::SendStoredSettings(void* handle) {
    std::optional<StartHold> settings;
    const uint32_t index = ZORVEX_handle2index(handle);
    if (index != NO_RECORD && (settingchanges.load() != readchanges_ || resendall_)) {
        readchanges_ = settingchanges.load();
        resendall_ = false;
        settings.emplace(index, *this, handle);
    }
    UpdateParameters(handle);
}

uint32_t ZRVG3BASE::ReadFrame(Path path, void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp,
                              uint32_t* pChannels, uint8_t* data) {
    const char* name = SharedLogName();
    const bool live = path == Path::Live;
    const bool chatty = live && !TerseLiveLog();
    if (chatty) {
        ZLOG("ZORVEX|%s|GetLiveFrame|*pW,*pH,*bBpp,*pChannels %d %d %d %d", name, usb3shared::ValueOf(pW),
             usb3shared::ValueOf(pH), usb3shared::ValueOf(pBpp), usb3shared::ValueOf(pChannels));
    }
    if (!RegionFits()) {
        if (live) {
            ZLOG("ZORVEX|%s|GetLiveFrame|(roixstart=%d + roixsize=%d > chipoutputsizex=%d) || (roiystart=%d "
                 "+ roiysize=%d > chipoutputsizey=%d)",
                 name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
        }
        return ZORVEX_ERROR;
    }
    camchannels = debayeronoff != 0 ? 3 : 1;
    const bool binned = camxbin != 0 && camybin != 0;
    usb3shared::Put(pW, binned ? roixsize / camxbin : roixsize);
    usb3shared::Put(pH, binned ? roiysize / camybin : roiysize);
    usb3shared::Put(pBpp, cambits);
    usb3shared::Put(pChannels, camchannels);
    badframenum = AnyChangeFlag() ? skipframes.load() : 0;
    if (isasylive == 1) {
        if (!live || UpdatesBeforeLiveRead()) SendStoredSettings(handle);
        FollowStreamGeometry(handle);
        // A single frame began at its exposure's start: a setting changed
        // since applies to it.
        if (live) FollowSettings(handle);
    }

    const uint64_t n = RawFrameBytes();
    if (data == nullptr || !BuffersHold(n)) return ZORVEX_ERROR;
    // The read writes all n bytes or none, so the buffer is not cleared first:
    // a live reader polls here far more often than frames come.
    const uint32_t r = ReadAsyQCamLiveFrame(handle, rawarray);
    if (chatty) {
        ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame ret=%d chipoutputsizex * chipoutputsizey * chipoutputbits_t "
             "/ 8=%d",
             name, r, static_cast<uint32_t>(n));
    }
    if (live) AfterLiveQueueRead();
    if (r != n) {
        if (!live || camtime >= POLL_PAUSE_FROM_US) Sleep(1);
        return ZORVEX_ERROR;
    }
    if (live) {
        ++readframes;
        if (chatty) ZLOG("ZORVEX|3A %s|GetLiveFrame|readnum,badframenum %d %d", name, readframes, badframenum.load());
        if (readframes <= badframenum) {
            if (chatty) ZLOG("ZORVEX|3A %s|GetLiveFrame|SKIP one frame", name);
            return r;
        }
        readframes = 0;
    }
    ReorderRawFrame();
    // The header area overlays the first raw bytes and is taken before the
    // byte order is fixed.
    const size_t gpsArea = std::min<uint64_t>({uint64_t(chipoutputsizex) * GPS_AREA_ROWS, n, sizeof gpsarray});
    if (gpson == 1) {
        if (live) {
            ZLOG("ZORVEX|%s|GetLiveFrame|copy gps info to gpsarray", name);
            if (!PlainLivePath()) {
                ZLOG("ZORVEX|%s|GetLiveFrame|%x %x %x %x %x %x %x %x", name, rawarray[0], rawarray[1], rawarray[2],
                     rawarray[3], rawarray[4], rawarray[5], rawarray[6], rawarray[7]);
            }
        }
        std::memcpy(gpsarray, rawarray, gpsArea);
    }
    DeliverPixels(path, handle, data);
    if (gpson == 1) {
        if (live) ZLOG("ZORVEX|%s|GetLiveFrame|copy gps info to ImgData", name);
        std::memcpy(data, gpsarray, gpsArea);
        if (chatty) LogGpsHeader(gpsArea);
    }
    if (chatty) {
        ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame pW=%d pH=%d pBpp=%d pChannels=%d", name, usb3shared::ValueOf(pW),
             usb3shared::ValueOf(pH), usb3shared::ValueOf(pBpp), usb3shared::ValueOf(pChannels));
    }
    return 0;
}

void ZRVG3BASE::DeliverPixels(Path path, void* handle, uint8_t* data) {
    const char* name = SharedLogName();
    const bool live = path == Path::Live;
    const uint64_t samples = uint64_t(chipoutputsizex) * chipoutputsizey;
    switch (chipoutputbits) {
        case 12:
            if (live) ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB12BITS", name);
            SWIFT_MSBLSB(rawarray, chipoutputsizex, chipoutputsizey);
            break;
        case 14:
            if (live) ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB14BITS", name);
            SWIFT_MSBLSB(rawarray, chipoutputsizex, chipoutputsizey);
            break;
        case 16:
            if (live) ZLOG("ZORVEX|%s|GetLiveFrame|SWIFT_MSBLSB16BITS", name);
            SWIFT_MSBLSB16BITS(rawarray, chipoutputsizex, chipoutputsizey);
            break;
        default:
            break;
    }
    // Live 8-bit output from wider samples keeps each sample's high byte.
    if (live && cambits == 8 && chipoutputbits > 8) {
        for (uint64_t i = 0; i < samples; ++i) rawarray[i] = rawarray[2 * i + 1];
    }
    if (RegionFits()) {
        ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, cambits, roiarray, roixstart, roiystart, roixsize,
                       roiysize);
    } else if (live) {
        ZLOG("ZORVEX|%s|GetLiveFrame|((roixstart %d + roixsize %d) <= chipoutputsizex %d) && ((roiystart %d + "
             "roiysize %d) <= chipoutputsizey %d)",
             name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
    }
    if (live && LiveAutoExposure() && aecagcon == 1 && cambits == 8) {
        AECAGC(handle, cv::Mat(static_cast<int>(roiysize), static_cast<int>(roixsize), CV_8UC1, roiarray),
               MessureMethod, ControlMode);
        KeepStreamSettings();
    }
    if (live && focuscandyon == 1 && !PlainLivePath()) {
        ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame GetFocusCandy=%d", name, FocusOfRegion());
    }
    if (brightness != 0 || contrast != 0 || gamma != 1) {
        ImgProcess_Contrast_Brightness_Gamma(this, roiarray, roixsize, roiysize, cambits);
    }
    if (debayeronoff != 0) {
        if (live && !PlainLivePath()) ZLOG("ZORVEX|%s|GetLiveFrame|debayer", name);
        PixelDataDebayer(roiarray, roixsize, roiysize, cambits, data, static_cast<uint8_t>(bayerpattern));
        if (live && !PlainLivePath()) WhiteBalanceStep(handle, data);
        return;
    }
    if (live) {
        ZLOG("ZORVEX|%s|GetLiveFrame|no debayer", name);
        ZLOG("ZORVEX|%s|GetLiveFrame|roixsize %d roiysize %d camxbin %d camybin %d", name, roixsize, roiysize,
             camxbin, camybin);
    }
    BinOrCopyRegion(data);
}

void ZRVG3BASE::BinOrCopyRegion(uint8_t* data) {
    if (camxbin > 1 || camybin > 1) {
        SoftBinToOutputBits(roiarray, data, roixsize, roiysize, cambits, camxbin, camybin);
    } else {
        std::memcpy(data, roiarray, uint64_t(roiysize) * roixsize * cambits / 8);
    }
}

// The window is the bottom-right corner of the region (its centre is passed
// as the region's size), measured before the lookup table changes it.
int32_t ZRVG3BASE::FocusOfRegion() const {
    const cv::Mat region(static_cast<int>(roiysize), static_cast<int>(roixsize), cambits == 8 ? CV_8UC1 : CV_16UC1,
                         roiarray);
    return GetFocusCandy(region, 0, static_cast<int>(roixsize), static_cast<int>(roiysize));
}

// One step of the automatic white balance per debayered live frame, for as
// many frames as the switch-on granted. The step only reads the picture, so
// it looks at the caller's buffer in place.
void ZRVG3BASE::WhiteBalanceStep(void* handle, uint8_t* picture) {
    if (autowbon != 1 || autowbframes == 0) return;
    const cv::Mat colour(static_cast<int>(roiysize), static_cast<int>(roixsize), cambits == 8 ? CV_8UC3 : CV_16UC3,
                         picture);
    AutoWhiteBalanceStep(handle, colour);
    // A switch-off meanwhile has set the count to 0; it stays there.
    uint8_t left = autowbframes.load();
    while (left > 0 && !autowbframes.compare_exchange_weak(left, static_cast<uint8_t>(left - 1))) {
    }
}

void ZRVG3BASE::LogGpsHeader(size_t areaBytes) const {
    const char* name = SharedLogName();
    GPSFrameHeader h;
    const auto marker = [name](uint32_t p) { ZLOG("ZORVEX|%s|GetLiveFrame|GPS|raw head position: %d", name, p); };
    if (!DecodeGPSFrameHeader(gpsarray, areaBytes, &h, marker)) return;
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|seqNumber:%d", name, h.seqNumber);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|tempNumber:%d", name, h.tempNumber);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|width:%d", name, h.width);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|height:%d", name, h.height);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|latitude:%d", name, h.latitude);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|longitude %d", name, h.longitude);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|start flag sec us: %d %d %d", name, h.start.flag, h.start.seconds,
         h.start.microseconds);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|end flag sec us: %d %d %d", name, h.end.flag, h.end.seconds,
         h.end.microseconds);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|now flag sec us: %d %d %d", name, h.now.flag, h.now.seconds,
         h.now.microseconds);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|raw data length: %d", name, h.rawLength);
    if (h.rawBlock == nullptr) return;
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|-----start of raw data-------", name);
    const std::string text(reinterpret_cast<const char*>(h.rawBlock), h.rawBlockLength);
    ZLOG("ZORVEX|%s|GetLiveFrame|GPS|%s", name, text.c_str());
}

// The camera may run under anything a failed call left: the next read or
// start restarts its frames under the settings in force.
void ZRVG3BASE::ForgetSentSettings() {
    ForgetStreamSettings();
    resendall_ = true;
}

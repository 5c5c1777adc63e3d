// Exposure timing, region, live stream and single frames of the 5056 x 3358
// sensor base.
#include <algorithm>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/K29DDRLoop.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/ZRVG3K29BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "sdk/SingleWait.h"
#include "platform/win32.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"

namespace {

constexpr uint8_t SENSOR_MODE_RUN = 0, SENSOR_MODE_SINGLE = 4;
constexpr int32_t LIVE_SHR_LOWER_BOUND = 2, SINGLE_SHR_LOWER_BOUND = 1;
constexpr uint32_t K29_OUTPUT_WIDTH = 5056, K29_OUTPUT_ROWS = 3358;
constexpr uint32_t K29_ROW_UNITS = 632;  // 5056 samples x 2 bytes / 16
constexpr uint32_t LIVE_ROWS_OVER_REGION = 70;
constexpr uint32_t EFFECTIVE_ROWS_OVER_REGION = 120;
constexpr uint32_t K29_FEWEST_ROWS_KEPT = 200, K29_FEWEST_ROWS = 300;
constexpr uint32_t K29_LIVE_VMAX_OVER_ROWS = 50, K29_SINGLE_VMAX_OVER_ROWS = 100;
constexpr uint32_t APPROX_BYTES_PER_ROW = 10112;  // two bytes per sample, whatever the depth
constexpr uint32_t K29_LARGE_TARGET = 2000;
constexpr DWORD K29_LARGE_POLL_MS = 300, K29_SMALL_POLL_MS = 100;
constexpr double K29_WARM_UP_US[] = {100000, 500000};
constexpr int PATCH_TRIES = 5;
constexpr double PATCH_US = 1.0;

// The record's single-transfer slot, ended by a cancel or the deadline.
class SlotTransfers : public K29DDRTransfers {
public:
    SlotTransfers(ZRVG3K29BASE& camera, void* handle, UsbStreamReader* reader, DWORD start, double limitMs)
        : camera_(camera), handle_(handle), reader_(reader), start_(start), limitMs_(limitMs), lost_(reader) {}

    uint32_t Level() override {
        const uint32_t level = camera_.readDDRNum(handle_);
        camera_.ddrbuffercap = level;
        return level;
    }
    void Begin(uint32_t bytes) override { QUsbBeginReadRawDataSingle(reader_, bytes); }
    bool Wait(uint8_t** block, uint32_t* bytes, uint32_t expected) override {
        camera_.isreadingframe = 1;
        return QUsbWaitForDataSingle(reader_, block, bytes, expected);
    }
    void Stop() override { QUsbStopReadRawDataSingle(reader_); }
    bool Quit() override {
        if (camera_.flagquit != 0) return true;
        if (double(DWORD(timeGetTime() - start_)) <= limitMs_) return false;
        if (!late_) ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| deadline passed during the transfer, reading stops");
        late_ = true;
        return true;
    }
    bool late() const { return late_; }
    bool lost() const { return lost_.any(); }

private:
    ZRVG3K29BASE& camera_;
    void* const handle_;
    UsbStreamReader* const reader_;
    const DWORD start_;
    const double limitMs_;
    bool late_ = false;
    const LostSingleWatch lost_;
};

}  // namespace

void ZRVG3K29BASE::SetChipExposeTime_Internal(void* handle, double t) {
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipExposeTime_Internal|  "
         "SetChipExposureTime_Internal------------SetChipExposure------------------- %f",
         t);
    const bool live = streammode != 0;
    hmax = !live ? hmax_ref : is_superspeed == 1 ? hmax_ref + 256 * usbtraffic : 6 * (hmax_ref + 128 * usbtraffic);
    const LargeSensorFrame f =
        FrameForExposure(t, vmax_ref, hmax, pllratio, live ? LIVE_SHR_LOWER_BOUND : SINGLE_SHR_LOWER_BOUND);
    vmax = f.vmax;
    shr = f.isLong ? 1 : f.shr;
    sleepframes = f.sleepframes;
    if (live) {
        ZLOG("ZORVEX|ZRVG3K29BASE|SetChipExposeTime_Internal| hmax,hmax_ref,usbtraffic %d %d %d", hmax, hmax_ref,
             usbtraffic);
        if (f.isLong) {
            ProgramLongExposure(handle, 1, false);
        } else {
            StopFPGARun(handle);
            ProgramShortExposure(handle, SENSOR_MODE_RUN, static_cast<uint32_t>(shr));
            SetFPGASleepFrames(handle, 1);
            SetFPGAAMPV(handle, 0);
        }
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
        StartFPGARun(handle);
    } else {
        ZLOG("ZORVEX|ZRVG3K29BASE|SetChipExposeTime_Internal|  hmax %d vmax %d SHR %d frametime %d sleepframes %d",
             hmax, vmax, shr, static_cast<int32_t>(vmax * hmax * pllratio), sleepframes);
        if (f.isLong) {
            ProgramLongExposure(handle, 1, true);
        } else {
            StopFPGARun(handle);
            ProgramShortExposure(handle, SENSOR_MODE_RUN, static_cast<uint32_t>(shr));
            SetFPGAAMPV(handle, 0);
            SetFPGASleepFrames(handle, 1);
        }
        ProgramSingleFrameCount(handle);
        StopFPGARun(handle);
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
        PulseFPGAReg1(handle);
        StartFPGARun(handle);
        WriteSensor(handle, SENSOR_MODE, SENSOR_MODE_SINGLE);
    }
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipExposeTime_Internal|SetChipExposeTime %f,pllratio=%f,vmax = %d,hmax=%d,shr=%d",
         t, pllratio, vmax, hmax, shr);
}

uint32_t ZRVG3K29BASE::LeadColumns() const { return streammode != 0 || OnLiveImage() ? leftmargin : 0; }

uint32_t ZRVG3K29BASE::WholeImageWidth() const { return std::min(ccdimagew, K29_OUTPUT_WIDTH - LeadColumns()); }

liveimage::Rect ZRVG3K29BASE::LiveImage() const {
    return {leftmargin, topmargin, K29_OUTPUT_WIDTH - leftmargin - rightmargin - overscanmargin,
            K29_OUTPUT_ROWS - topmargin - bottommargin};
}

uint32_t ZRVG3K29BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    ZLOG("ZORVEX|ZRVG3K29BASE|SetChipResolution|camxbin=%d camybin=%d", camxbin, camybin);
    if (!largesensor::RegionOnImage(*this, "ZRVG3K29BASE", x, y, xsize, ysize)) return ZORVEX_ERROR;
    // Live, the stream shows the live image (the effective area); a region
    // of the single-frame image there is its part on it.
    const bool live = streammode != 0;
    const liveimage::Rect region{x * camxbin, y * camybin, xsize * camxbin, ysize * camybin};
    const liveimage::Rect part = ReadPart(region);
    if (part.empty()) return ZORVEX_ERROR;
    const uint32_t startX = part.x + LeadColumns();
    if (!largesensor::OutputHoldsRegion("ZRVG3K29BASE", startX, part.width, K29_OUTPUT_WIDTH)) return ZORVEX_ERROR;
    camy = ysize;
    camx = xsize;
    chipoutputsizex = K29_OUTPUT_WIDTH;
    unbinningxsize = region.width;
    unbinningysize = region.height;
    unbinningx = region.x;
    unbinningy = region.y;
    roixsize = part.width;
    roiysize = part.height;
    chipoutputx = chipoutputy = 0;
    roixstart = startX;
    roiystart = live || OnLiveImage() ? topmargin + singletopmargin : singletopmargin;
    const uint32_t cropStart = part.y;
    if (live) {
        chipoutputsizey = roiysize + LIVE_ROWS_OVER_REGION;
        vmax_ref = vmax = chipoutputsizey + K29_LIVE_VMAX_OVER_ROWS;
        StopFPGARun(handle);
        WriteSensor(handle, SENSOR_STANDBY, 2);
        SetFPGAFrameSize(handle, K29_ROW_UNITS, chipoutputsizey);
        SetCMOSCrop(handle, cropStart, chipoutputsizey);
        SetFPGAVMAX(handle, vmax);
    } else {
        chipoutputsizey = roiysize + (OnLiveImage() ? EFFECTIVE_ROWS_OVER_REGION : singleextrarows);
        if (chipoutputsizey < K29_FEWEST_ROWS_KEPT) chipoutputsizey = K29_FEWEST_ROWS;
        StopFPGARun(handle);
        WriteSensor(handle, SENSOR_STANDBY, 2);
        SetFPGAFrameSize(handle, K29_ROW_UNITS, chipoutputsizey);
        vmax_ref = vmax = chipoutputsizey + K29_SINGLE_VMAX_OVER_ROWS;
        SetFPGAVMAX(handle, vmax);
        SetCMOSCrop(handle, cropStart, chipoutputsizey);
    }
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - 12));
    SetFPGARegs52And53(handle, 58);
    StartFPGARun(handle);
    SetChipExposeTime_Internal(handle, camtime);
    SetCMOSCrop(handle, cropStart, chipoutputsizey);
    KeepAcceptedRegion(x, y, xsize, ysize);
    if (live && isasylive == 1) {
        StopAsyQCamLive(handle);
        StartStream(handle);
    }
    roichanged = 1;
    return 0;
}

uint32_t ZRVG3K29BASE::BeginSingleExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG3K29BASE|BeginSingleExposure|BeginSingleExposure");
    ZLOG("ZORVEX|ZRVG3K29BASE|BeginSingleExposure|camtime %f", camtime.load());
    EnterStreamMode(handle, 0, "ZRVG3K29BASE");
    // The first exposure after the initialisation programs the depth again
    // (the depth in force, not always 16 bits).
    if (firstsingle == 1) {
        firstsingle = 0;
        SetChipBitsMode(handle, cambits);
    }
    if (roichanged == 1) {
        roichanged = 0;
        StopFPGARun(handle);
        for (double t : K29_WARM_UP_US) SetChipExposeTime_Internal(handle, t);
        PulseFPGAReg1(handle);
        StartFPGARun(handle);
        const bool settled = largesensor::AwaitWarmUpFrame(
            *this, handle, K29_WARM_UP_US[1],
            {"ZORVEX|ZRVG3K29BASE|BeginSingleExposure|  $$$$$$$$$$$$$$$ After ROI 1st BeginSingleExposure  "
             "$$$$$$$$$$$$$$",
             "ZORVEX|ZRVG3K29BASE|BeginSingleExposure|  $$$$$$$$$$$$$ wait to ddr data stable  $$$$$$$$$",
             "ZORVEX|ZRVG3K29BASE|BeginSingleExposure| warm-up frame not in the DDR by the deadline"});
        if (!settled) {
            flagquit = 1;  // nothing exposes: the read that follows answers at once
            return ZORVEX_ERROR;
        }
        PulseFPGAReg1(handle);
    }
    ZLOG("ZORVEX|ZRVG3K29BASE|BeginSingleExposure|SetChipExposeTime_Internal %f", camtime.load());
    SetChipExposeTime_Internal(handle, camtime);
    StopFPGARun(handle);
    Sleep(10);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    Sleep(10);
    StopFPGARun(handle);
    Sleep(10);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    exposurestate = 1;
    return 0;
}

// Waits for the level to reach the target, then until two successive
// readings agree; false (logged) at the deadline.
bool ZRVG3K29BASE::AwaitFrameInDDR(void* handle, uint32_t target, DWORD start, double limit, uint32_t* result) {
    const DWORD period = ApproxDDR_Target > K29_LARGE_TARGET ? K29_LARGE_POLL_MS : K29_SMALL_POLL_MS;
    const auto late = [&] {
        if (double(DWORD(timeGetTime() - start)) <= limit) return false;
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| DDR level below the target at the deadline, no transfer");
        return true;
    };
    const auto read = [&] {
        const uint32_t level = readDDRNum(handle);
        ddrbuffercap = level;
        return level;
    };
    uint32_t level = read();
    uint32_t previous = 0;
    while (static_cast<int32_t>(level) < static_cast<int32_t>(target) && flagquit == 0) {
        if (late()) return false;
        previous = level;
        level = read();
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| GetSingleFrame  Data In DDR %d ", level);
        if (!PauseForFrame(*this, handle, period, true)) return false;
    }
    while (level != previous && flagquit == 0) {
        if (late()) return false;
        previous = level;
        level = read();
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|GetSingleFrame wait stable %d ", level);
        PauseForFrame(*this, handle, period, false);
    }
    // A cancel drops the frame: what the DDR holds is not read.
    if (flagquit != 0) return false;
    *result = level;
    return true;
}

// The camera holds nothing for the next frame: 1 us exposures until it
// does, at most five; the exposure registers then stay at 1 us until the
// next begin programs the exposure time again.
void ZRVG3K29BASE::PatchEmptyDDR(void* handle) {
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  !!!!!!!!!!!!!!!!!!!Next Frame maybe shifted, enable patch solution");
    const double kept = static_cast<double>(static_cast<int64_t>(camtime));
    SetChipExposeTime_Internal(handle, PATCH_US);
    for (int i = 0; i < PATCH_TRIES && readDDRNum(handle) == 0; ++i) {
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  !!!!!!!!!!!!!!!!!!! begin single exposure exp = 1us");
        StartFPGARun(handle);
        Sleep(100);
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  !!!!!!!!!!!!!!!!!!! setIDLE");
        StopFPGARun(handle);
        Sleep(50);
        const uint32_t now = readDDRNum(handle);
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  !!!!!!!!!!!!!!!!!!! nowDDR = %d", now);
        if (now != 0) break;
    }
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  !!!!!!!!!!!!!!!!!!!Final DDR number");
    camtime = kept;
}

uint32_t ZRVG3K29BASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                      uint8_t* data) {
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|GetSingleFrame");
    const uint32_t index = ZORVEX_handle2index(handle);
    uint64_t raw = 0;
    if (index == NO_RECORD || !PrepareDDRPicture("ZRVG3K29BASE", pW, pH, pBpp, pChannels, data, &raw)) {
        return ZORVEX_ERROR;
    }

    ApproxDDR = chipoutputsizey * APPROX_BYTES_PER_ROW / DDR_UNIT;
    ApproxDDR_Target = K29DDRLoop::Target(ApproxDDR);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|GetSingleFrame: ApproxDDR ZRVG3K29BASE_MAX_WIDTH * chipoutputsizey * 2 / "
         "2048: %d\n",
         ApproxDDR);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|GetSingleFrame: ApproxDDR_Target %d", ApproxDDR_Target);
    // The estimate counts two bytes a sample; an 8-bit frame fills half of
    // that, so the wait asks only for what the frame fills.
    const uint32_t frameUnits = static_cast<uint32_t>(raw / DDR_UNIT);
    const uint32_t target = std::min(ApproxDDR_Target, K29DDRLoop::Target(frameUnits));
    exposurestate = 2;
    const DWORD start = timeGetTime();
    const double limit = largesensor::SingleReadLimitMs(*this, handle);
    uint32_t level = 0;
    if (!AwaitFrameInDDR(handle, target, start, limit, &level)) {
        // A wait that gave up leaves the camera exposing: the read asks again.
        if (SingleWaitGaveUp(handle)) return ZORVEX_ERROR;
        exposurestate = 4;
        StopFPGARun(handle);
        return ZORVEX_ERROR;
    }

    UsbStreamReader* reader = cydev[index].asyncio.load();
    // A cancel aimed at an earlier read must not end this one.
    if (reader != nullptr && reader != releasedStreamReader() && reader->abortEvent != nullptr) {
        ResetEvent(reader->abortEvent);
    }
    exposurestate = 3;
    SlotTransfers io(*this, handle, reader, start, limit);
    K29DDRLoop loop(rawarray, GetChipMemoryLength(), raw);
    loop.ReadBlocks(io, level);
    exposurestate = 4;
    const uint32_t left = io.Level();
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|  DDR remain after usb read %d", left);
    if (left == 0 && !io.late()) PatchEmptyDDR(handle);
    StopFPGARun(handle);
    isreadingframe = 0;
    const bool blockLost = io.lost();
    if (blockLost) ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| a block was lost in the transfer, no frame");
    if (io.late() || blockLost || flagquit != 0) return ZORVEX_ERROR;

    if (!loop.HeadFound()) {
        Beep(1000, 300);
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Error Recovery: No image head found, now try to do global search "
             "for rawarray to seek image head");
        ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Error Recovery: raw array length %d",
             static_cast<uint32_t>(loop.Length()));
        const int64_t head = loop.SearchHead();
        if (head >= 0) {
            ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Error Recovery: Find image head position = %d",
                 static_cast<uint32_t>(head));
            ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame| Error Recovery: Successfully recovered copy data %d",
                 static_cast<uint32_t>(loop.Length()));
        }
    }
    uint8_t version[FIRMWARE_VERSION_BYTES] = {};
    vendRXD(handle, REQ_FIRMWARE_VERSION, version, sizeof version);
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|.........FW Version: %d %d %d", version[0], version[1], version[2]);
    DeliverPixels(Path::Single, handle, data);
    if (roichanged == 1) roichanged = 0;
    exposurestate = 5;
    ZLOG("ZORVEX|ZRVG3K29BASE|GetSingleFrame|GetSingleFrame end %d %d %d %d", roixsize, roiysize, cambits,
         camchannels);
    return 0;
}

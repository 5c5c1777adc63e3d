// ZRVG3K44BASE: exposure timing, the region, and the live and single starts.
#include <cstdint>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/LiveImagePart.h"
#include "cameras/usb3/ZRVG3K44BASE.h"
#include "core/CYDEV.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint32_t LIVE_IMAGE_COLS = 4936, LIVE_IMAGE_ROWS = 3286;  // unbinned
constexpr uint32_t SINGLE_VMAX = 3500;
constexpr uint32_t SINGLE_CROP_ROWS = 3346;
constexpr uint32_t CROP_OVER_ROWS = 60;
constexpr uint32_t LIVE_TRAFFIC_STEP_SUPERSPEED = 256, LIVE_TRAFFIC_STEP_SLOWER = 768;
constexpr uint32_t SINGLE_TRAFFIC_STEP = 256;
constexpr int32_t SHORT_SHR_MIN = 1;  // a shutter line below this is a long exposure
constexpr uint16_t CLOCK_SINGLE = 3;
constexpr double PLL_SINGLE = 0.05998800239952009;
constexpr uint8_t SENSOR_SHORT_MODE = 0x0C;  // sensor register 0 for a short exposure
constexpr DWORD K44_SINGLE_ARM_PAUSE_MS = 10;

uint64_t extent(uint32_t start, uint32_t size, uint32_t bin) { return (uint64_t(start) + size) * bin; }

}  // namespace

// The window starts on an even row at or above the live part of the region,
// so that it lies whole in it whatever its first row.
ZRVG3K44BASE::LiveCrop ZRVG3K44BASE::LiveCropOf() const {
    const uint32_t start = liveRow_ & ~1u;
    return {start, liveRow_ - start};
}

bool ZRVG3K44BASE::EffectiveImage() const { return initstreammode == 1 || ignoreoverscan != 0; }

uint32_t ZRVG3K44BASE::SetChipExposeTime(void* handle, double t) {
    camtime = t;
    const uint32_t step = is_superspeed == 1 ? LIVE_TRAFFIC_STEP_SUPERSPEED : LIVE_TRAFFIC_STEP_SLOWER;
    hmax = TrafficInForce() * step + hmax_ref;
    const LargeSensorFrame f = FrameForExposure(t, vmax_ref, hmax, pllratio, SHORT_SHR_MIN);
    vmax = f.vmax;
    shr = f.isLong ? 1 : f.shr;
    if (streammode == 1) {
        if (!f.isLong) {
            SetFPGAReg54(handle, 0);
            WriteSensorByte(handle, 0, SENSOR_SHORT_MODE);
            WriteCMOSSHR(handle, static_cast<uint32_t>(shr));
            SetFPGASleepFrames(handle, 1);
            SetFPGAAMPV(handle, 0);
            StopFPGARun(handle);
        } else {
            sleepframes = static_cast<uint16_t>(f.sleepframes);
            WriteCMOSSHR(handle, 1);
            StopFPGARun(handle);
            SetFPGASleepFrames(handle, sleepframes);
            SetFPGAReg54(handle, 1);
            SetFPGAAMPV(handle, 1);
        }
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
        const LiveCrop crop = LiveCropOf();
        SetCMOSCrop(handle, crop.startRow, roiysize + crop.leadRows + CROP_OVER_ROWS);
        StartFPGARun(handle);
        // The shutter and frame registers now hold live values: the next
        // single exposure programs its own again.
        lastshr = -1;
        lastsleepframes = 0xFFFF;
    }
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipExposeTime|SetChipExposeTime: time: %f, pllratio: %f, vmax: %d, hmax: %d, "
         "shr: %d\n",
         t, pllratio, vmax, hmax, shr);
    return 0;
}

// The region must lie on the image once unbinned: the effective area when
// the last init was for live video or the overscan is left out (the cut
// then starts at the margins), else the whole sensor. It keeps those pixels
// in both stream modes; live frames are its part on the effective area,
// which is all live mode reads. A refused region changes nothing.
uint32_t ZRVG3K44BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|SetChipResolution: x = %d,y = %d, xsize = %d, ysize = %d\n", x, y,
         xsize, ysize);
    const bool effectiveOnly = EffectiveImage();
    const uint32_t cols = effectiveOnly ? LIVE_IMAGE_COLS : SENSOR_COLS;
    const uint32_t rows = effectiveOnly ? LIVE_IMAGE_ROWS : SENSOR_ROWS;
    if (extent(x, xsize, camxbin) > cols || extent(x, xsize, camxbin) > ccdimagew ||
        extent(y, ysize, camybin) > rows || extent(y, ysize, camybin) > ccdimageh) {
        ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|region beyond the %d x %d image refused", cols, rows);
        return ZORVEX_ERROR;
    }
    const uint32_t originX = effectiveOnly ? leftmargin : 0, originY = effectiveOnly ? topmargin : 0;
    const liveimage::Rect onSensor{x * camxbin + originX, y * camybin + originY, xsize * camxbin, ysize * camybin};
    const liveimage::Rect part = liveimage::PartOn(
        onSensor, {leftmargin, topmargin, LIVE_IMAGE_COLS, LIVE_IMAGE_ROWS}, camxbin, camybin);
    if (streammode == 1 && part.empty()) {
        ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|region off the %d x %d live image refused", LIVE_IMAGE_COLS,
             LIVE_IMAGE_ROWS);
        return ZORVEX_ERROR;
    }
    unbinningx = x * camxbin;
    unbinningy = y * camybin;
    unbinningxsize = xsize * camxbin;
    unbinningysize = ysize * camybin;
    camx = xsize;
    camy = ysize;
    onlyStartX = x;
    onlyStartY = y;
    onlySizeX = xsize;
    onlySizeY = ysize;
    overScanStartX = 4;
    overScanStartY = 66;
    overScanSizeX = 4936;
    overScanSizeY = 3302;
    chipoutputsizex = SENSOR_COLS;
    chipoutputx = chipoutputy = 0;
    if (streammode == 1) {
        roixsize = part.width;
        roiysize = part.height;
        liveRow_ = part.y - topmargin;
        const LiveCrop crop = LiveCropOf();
        roiystart = topmargin + crop.leadRows;
        chipoutputsizey = topmargin + bottommargin + crop.leadRows + roiysize;
        roixstart = part.x;
        vmax_ref = roiysize + crop.leadRows + VMAX_OVER_ROWS;
    } else {
        roixsize = unbinningxsize;
        roiysize = unbinningysize;
        chipoutputsizey = SENSOR_ROWS;
        roixstart = onSensor.x;
        roiystart = onSensor.y;
        vmax_ref = SINGLE_VMAX;
        SetCMOSCrop(handle, 0, SINGLE_CROP_ROWS);
    }
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - WINDOW_BACK));
    SetFPGARegs52And53(handle, WINDOW_52_53);
    SetChipExposeTime(handle, camtime);
    totalp = readp = 1;
    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * cambits * chipoutputsizey / 8);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d",
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", roixstart,
         roiystart, roixsize, roiysize);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|SetChipResolution: chipoutputsizex x chipoutputsizey: %d x %d\n",
         chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|SetChipResolution: roixstart       x roiystart      : %d x %d\n",
         roixstart, roiystart);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|SetChipResolution: roixsize        x roiysize       : %d x %d\n",
         roixsize, roiysize);
    ZLOG("ZORVEX|ZRVG3K44BASE|SetChipResolution|SetChipResolution: camxbin         x camybin        : %d x %d\n",
         camxbin, camybin);
    return 0;
}

// An unchanged exposure sends only the run, HMAX, VMAX and pulse sequence.
uint32_t ZRVG3K44BASE::BeginSingleExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginSingleExposure|BeginSingleExposure   START");
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginSingleExposure|BeginSingleExposure");
    // Single shots read the whole sensor: the window of live mode gives way.
    EnterStreamMode(handle, 0, "ZRVG3K44BASE");
    StopReaderForSingle(handle);
    WriteFPGAReg(handle, REG_CLOCK, CLOCK_SINGLE);
    pllratio = PLL_SINGLE;
    hmax = TrafficInForce() * SINGLE_TRAFFIC_STEP + hmax_ref;
    const LargeSensorFrame f = FrameForExposure(camtime, vmax_ref, hmax, pllratio, SHORT_SHR_MIN);
    vmax = f.vmax;
    shr = f.isLong ? 1 : f.shr;
    sleepframes = static_cast<uint16_t>(f.sleepframes);
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginSingleExposure|BeginSingleExposure   MID1");
    // The frame length goes below in any case.
    if (shr != lastshr || sleepframes != lastsleepframes) {
        lastshr = shr;
        lastsleepframes = sleepframes;
        if (!f.isLong) {
            SetFPGAReg54(handle, 0);
            WriteSensorByte(handle, 0, SENSOR_SHORT_MODE);
            WriteCMOSSHR(handle, static_cast<uint32_t>(shr));
            SetFPGAAMPV(handle, 0);
            SetFPGASleepFrames(handle, 1);
        } else {
            StopFPGARun(handle);
            WriteCMOSSHR(handle, 1);
            SetFPGASleepFrames(handle, sleepframes);
            SetFPGAReg54(handle, 1);
            SetFPGAAMPV(handle, 1);
        }
        SetFPGARegs37And38(handle, uint32_t(sleepframes) + 1);
        SetFPGASingleMode(handle);
        SetFPGAReg55(handle, 2);
        fpgaSingleArmed_ = true;
    }
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginSingleExposure|BeginSingleExposure   MID2");
    StartFPGARun(handle);
    Sleep(K44_SINGLE_ARM_PAUSE_MS);
    StopFPGARun(handle);
    SetFPGAHMAX(handle, hmax);
    SetFPGAVMAX(handle, vmax);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    ThreadCountExposureTimeStart(handle);
    exposurestate = 1;
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginSingleExposure|BeginSingleExposure   END");
    return 0;
}

void ZRVG3K44BASE::StopReaderForSingle(void* handle) {
    if (isasylive != 1) return;
    StopAsyQCamLive(handle);
    isasylive = 0;
}

// After single exposures the FPGA is in single mode with the single clock
// and exposure: a live start puts back the live ones first.
uint32_t ZRVG3K44BASE::BeginLiveExposure(void* handle) {
    EnterStreamMode(handle, 1, "ZRVG3K44BASE");
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG3K44BASE|BeginLiveExposure|BeginLiveExposure");
    if (fpgaSingleArmed_) {
        fpgaSingleArmed_ = false;
        SetFPGALiveMode(handle);
        SelectFPGAClock(handle);
        SetChipExposeTime(handle, camtime);
    }
    UpdateParameters(handle);
    // Emptied from the consumer's side: the reader may be putting a frame.
    EmptyAsyQCamQueue(handle);
    return 0;
}

uint32_t ZRVG3K44BASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3K44BASE|StopLiveExposure|StopLiveExposure");
    StopAsyQCamLive(handle);
    isasylive = 0;
    flagquit = 1;
    return 0;
}

void ZRVG3K44BASE::UpdateParameters(void* handle) {
    if (streammode != 1) return;
    if (int64_t(chipoutputsizex) == lastoutputsizex && int64_t(chipoutputsizey) == lastoutputsizey &&
        int64_t(chipoutputbits) == lastoutputbits && isasylive != 0) {
        return;
    }
    lastoutputsizex = chipoutputsizex;
    lastoutputsizey = chipoutputsizey;
    lastoutputbits = chipoutputbits;
    StartStream(handle);
    isasylive = 1;
}

// The timing goes out again with the next exposure, the live reader set up
// again.
void ZRVG3K44BASE::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    lastshr = -1;
    lastsleepframes = 0xFFFF;
    lastoutputsizex = lastoutputsizey = lastoutputbits = -1;
}

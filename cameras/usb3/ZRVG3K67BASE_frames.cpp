// Exposure timing, region, live stream and single frames of the 6088 x 4052
// sensor base.
#include <algorithm>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/ZRVG3K67BASE.h"
#include "core/Log.h"
#include "platform/win32.h"
#include "transport/CMOSDLL.h"
#include "sdk/SingleWait.h"

namespace {

constexpr uint8_t SENSOR_MODE_SHORT = 4;
constexpr int32_t SHR_LOWER_BOUND = 5;
constexpr int32_t LONG_SHR = 4;
constexpr uint16_t REG_EXPOSING = 49;
constexpr uint32_t K67_OUTPUT_WIDTH = 6088;
constexpr uint32_t K67_IMAGE_ROWS = 4052;
constexpr uint32_t K67_ROW_UNITS = 761;  // 6088 samples x 2 bytes / 16
constexpr uint32_t ROWS_OVER_REGION = 116;
constexpr uint32_t K67_FEWEST_ROWS = 300;
constexpr uint32_t FIRST_IMAGE_ROW = 76;
constexpr double K67_WARM_UP_US[] = {100000, 600000};

}  // namespace

void ZRVG3K67BASE::SetChipExposeTime_Internal(void* handle, double t) {
    const bool live = streammode != 0;
    hmax = !live ? hmax_ref : is_superspeed == 1 ? hmax_ref + 256 * usbtraffic : 5 * hmax_ref + 512 * usbtraffic;
    const LargeSensorFrame f = FrameForExposure(t, vmax_ref, hmax, pllratio, SHR_LOWER_BOUND);
    vmax = f.vmax;
    shr = f.isLong ? LONG_SHR : f.shr;
    sleepframes = f.sleepframes;
    if (live) {
        ZLOG("ZORVEX|ZRVG3K67BASE|SetChipExposeTime_Internal| hmax,hmax_ref,usbtraffic %d %d %d", hmax, hmax_ref,
             usbtraffic);
        if (f.isLong) {
            ProgramLongExposure(handle, 0, false);
        } else {
            ProgramShortExposure(handle, SENSOR_MODE_SHORT, static_cast<uint32_t>(shr / 2 - 2));
            SetFPGASleepFrames(handle, 1);
            SetFPGAAMPV(handle, 0);
            StopFPGARun(handle);
        }
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
    } else {
        ZLOG("ZORVEX|ZRVG3K67BASE|SetChipExposeTime_Internal|  hmax %d vmax %d SHR %d frametime %d sleepframes %d",
             hmax, vmax, shr, static_cast<int32_t>(vmax * hmax * pllratio), sleepframes);
        // An exposure programmed as the last one only restarts the frame
        // (its frame length goes below in any case).
        if (shr != lastshr || sleepframes != lastsleepframes) {
            lastshr = shr;
            lastsleepframes = sleepframes;
            if (f.isLong) {
                ProgramLongExposure(handle, 0, true);
            } else {
                ProgramShortExposure(handle, SENSOR_MODE_SHORT, static_cast<uint32_t>(shr / 2 - 2));
                SetFPGAAMPV(handle, 0);
                SetFPGASleepFrames(handle, 1);
            }
            ProgramSingleFrameCount(handle);
        }
        Sleep(10);
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
        PulseFPGAReg1(handle);
    }
    StartFPGARun(handle);
    ZLOG("ZORVEX|ZRVG3K67BASE|SetChipExposeTime_Internal|SetChipExposeTime %f,pllratio=%f,vmax = %d,hmax=%d,shr=%d",
         t, pllratio, vmax, hmax, shr);
}

// The live stream's frame starts two sensor columns in: the live image's
// first column is frame column 54.
uint32_t ZRVG3K67BASE::LeadColumns() const {
    return streammode != 0 ? leftmargin - 2 : OnLiveImage() ? leftmargin : 0;
}

// Live frames show the part of any region of the image that lies on the
// live image; a single region must fit the frame after its lead columns.
uint32_t ZRVG3K67BASE::WholeImageWidth() const {
    return streammode != 0 ? ccdimagew : std::min(ccdimagew, K67_OUTPUT_WIDTH - LeadColumns());
}

liveimage::Rect ZRVG3K67BASE::LiveImage() const {
    return {leftmargin, topmargin, K67_OUTPUT_WIDTH - leftmargin - rightmargin,
            K67_IMAGE_ROWS - topmargin - bottommargin};
}

uint32_t ZRVG3K67BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K67BASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (!largesensor::RegionOnImage(*this, "ZRVG3K67BASE", x, y, xsize, ysize)) return ZORVEX_ERROR;
    // The frame is always the sensor's full width. Live, it shows the live
    // image (the effective area) and a region of the whole image there is
    // its part on it; a region given on the live image lies whole on it. A
    // single region that would start too far into the frame for its width
    // does not fit and is refused (rows always fit: the window has 144 rows
    // more than the region).
    const bool live = streammode != 0;
    const liveimage::Rect region{x * camxbin, y * camybin, xsize * camxbin, ysize * camybin};
    const liveimage::Rect part = ReadPart(region);
    if (part.empty()) return ZORVEX_ERROR;
    const uint32_t startX = part.x + LeadColumns();
    if (!largesensor::OutputHoldsRegion("ZRVG3K67BASE", startX, part.width, K67_OUTPUT_WIDTH)) {
        return ZORVEX_ERROR;
    }
    chipoutputsizex = K67_OUTPUT_WIDTH;
    unbinningxsize = region.width;
    roixsize = part.width;
    camx = xsize;
    unbinningx = region.x;
    unbinningy = region.y;
    unbinningysize = region.height;
    roiysize = part.height;
    camy = ysize;
    chipoutputx = chipoutputy = 0;
    chipoutputsizey = std::max(topmargin + bottommargin + roiysize + ROWS_OVER_REGION, K67_FEWEST_ROWS);
    roixstart = startX;
    if (live) {
        roiystart = topmargin + FIRST_IMAGE_ROW;
        SetFPGAFrameSize(handle, K67_ROW_UNITS, chipoutputsizey);
        SetCMOSCrop(handle, part.y, chipoutputsizey);
    } else {
        roiystart = OnLiveImage() ? topmargin + FIRST_IMAGE_ROW : FIRST_IMAGE_ROW;
        SetCMOSCrop(handle, unbinningy, chipoutputsizey);
        SetFPGAFrameSize(handle, K67_ROW_UNITS, chipoutputsizey);
    }
    vmax_ref = 2 * chipoutputsizey + 32;
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - 16));
    SetFPGARegs52And53(handle, 8);
    SetChipExposeTime(handle, camtime);
    // Frames the reader took before the new window was programmed show the
    // old rows (with the same frame size): a running reader starts afresh.
    if (live && isasylive == 1) {
        StopAsyQCamLive(handle);
        StartStream(handle);
    }
    KeepAcceptedRegion(x, y, xsize, ysize);
    roichanged = 1;
    return 0;
}

uint32_t ZRVG3K67BASE::BeginLiveExposure(void* handle) {
    WriteFPGAReg(handle, REG_EXPOSING, 1);
    return MirroredSensorBase::BeginLiveExposure(handle);
}

bool ZRVG3K67BASE::WarmUp(void* handle, double microseconds) {
    StopFPGARun(handle);
    SetChipExposeTime_Internal(handle, microseconds);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    const bool settled = largesensor::AwaitWarmUpFrame(
        *this, handle, microseconds,
        {"ZORVEX|ZRVG3K67BASE|BeginSingleExposure|  $$$$$$$$$$$$$$$ After ROI 1st BeginSingleExposure  "
         "$$$$$$$$$$$$$$",
         "ZORVEX|ZRVG3K67BASE|BeginSingleExposure|  $$$$$$$$$$$$$ wait to ddr data stable  $$$$$$$$$",
         "ZORVEX|ZRVG3K67BASE|BeginSingleExposure| warm-up frame not in the DDR by the deadline"});
    PulseFPGAReg1(handle);
    return settled;
}

// The first exposure after a region change runs two warm-up frames first,
// so that the frame read is exposed with the new window.
uint32_t ZRVG3K67BASE::BeginSingleExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|ZRVG3K67BASE|BeginSingleExposure| BeginSingleExposure");
    EnterStreamMode(handle, 0, "ZRVG3K67BASE");
    WriteFPGAReg(handle, REG_EXPOSING, 1);
    if (roichanged == 1) {
        roichanged = 0;
        for (double t : K67_WARM_UP_US) {
            if (!WarmUp(handle, t)) {
                flagquit = 1;  // nothing exposes: the read that follows answers at once
                return ZORVEX_ERROR;
            }
        }
        SetChipExposeTime_Internal(handle, camtime);
    }
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    Sleep(10);
    StartFPGARun(handle);
    Sleep(10);
    StopFPGARun(handle);
    PulseFPGAReg1(handle);
    Sleep(10);
    StartFPGARun(handle);
    Sleep(30);
    exposurestate = 1;
    return 0;
}

uint32_t ZRVG3K67BASE::GetSingleFrame(void* handle, uint32_t* pW, uint32_t* pH, uint32_t* pBpp, uint32_t* pChannels,
                                      uint8_t* data) {
    uint64_t raw = 0;
    if (!PrepareDDRPicture("ZRVG3K67BASE", pW, pH, pBpp, pChannels, data, &raw)) return ZORVEX_ERROR;
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    const uint32_t read = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, 1, 1, 1, DDR_UNIT,
                                                0, rawarray, 0);
    // A wait that gave up leaves the camera exposing: the read asks again.
    if (SingleWaitGaveUp(handle)) return ZORVEX_ERROR;
    StopFPGARun(handle);
    if (read != 0) return read;
    DeliverPixels(Path::Single, handle, data);
    WriteFPGAReg(handle, REG_EXPOSING, 0);
    exposurestate = 5;
    return 0;
}

// The timing goes out again with the next exposure.
void ZRVG3K67BASE::ForgetSentSettings() {
    MirroredSensorBase::ForgetSentSettings();
    lastshr = -1;
    lastsleepframes = 0;
}

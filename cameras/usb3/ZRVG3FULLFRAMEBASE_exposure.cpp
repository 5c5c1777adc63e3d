// Region, exposure timing, live stream and the DDR single frame of the
// cooled full-frame bases.
#include <cstring>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/LargeSensorTiming.h"
#include "cameras/usb3/LiveImagePart.h"
#include "cameras/usb3/ZRVG3FULLFRAMEBASE.h"
#include "cameras/usb3/Usb3Requests.h"
#include "platform/win32.h"
#include "core/Log.h"
#include "sdk/ZORVEXIMGPROCESS.h"
#include "transport/CMOSDLL.h"
#include "sdk/SingleWait.h"

namespace {

constexpr uint32_t LINE_UNIT = 256;
constexpr uint32_t SLOW_LINK_TRAFFIC_FACTOR = 3;
constexpr uint32_t LIVE_VMAX_LEAD = 94;
constexpr uint32_t ROW_UNIT_BYTES = 16;
constexpr uint32_t SINGLE_SHOT_FRAMES = 1;
constexpr int32_t SINGLE_SHOT_KP1 = 1;
constexpr DWORD SINGLE_ARM_PAUSE_MS = 10;
constexpr int32_t SHORT_LOWER_BOUND = 1;
constexpr uint8_t EXPOSING = 1;
constexpr uint8_t DELIVERED = 5;

}  // namespace

uint32_t ZRVG3FULLFRAMEBASE::LiveLineLength() const {
    if (is_superspeed == 1) return hmax_ref + TrafficInForce() * LINE_UNIT;
    const uint32_t stretch = cambits == 8 ? profile_.slowLinkLines8 : profile_.slowLinkLines16;
    return hmax_ref + (SLOW_LINK_TRAFFIC_FACTOR * TrafficInForce() + stretch) * LINE_UNIT;
}

uint32_t ZRVG3FULLFRAMEBASE::SetChipExposeTime(void* handle, double microseconds) {
    camtime = microseconds;
    hmax = live() ? LiveLineLength() : hmax_ref;
    const LargeSensorFrame f = FrameForExposure(microseconds, vmax_ref, hmax, pllratio, SHORT_LOWER_BOUND);
    vmax = f.vmax;
    shr = f.isLong ? 1 : f.shr;
    if (live()) {
        // The single exposure in the registers is overwritten.
        lastshr = -1;
        uint8_t zero = 0;
        if (!f.isLong) {
            WriteFPGAReg(handle, REG_LONG, 0);
            vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, 0, &zero, 1);
            WriteCMOSSHR(handle, shr);
            SetFPGASleepFrames(handle, 1);
            WriteFPGAReg(handle, REG_AMPV, 0);
            StopFPGARun(handle);
        } else {
            sleepframes = f.sleepframes;
            WriteCMOSSHR(handle, 1);
            StopFPGARun(handle);
            SetFPGASleepFrames(handle, static_cast<uint16_t>(sleepframes));
            WriteFPGAReg(handle, REG_LONG, 1);
            WriteFPGAReg(handle, REG_AMPV, 1);
        }
        SetFPGAHMAX(handle, hmax);
        SetFPGAVMAX(handle, vmax);
        SetCMOSCrop(handle, LiveCropStart(), chipoutputsizey);
        StartFPGARun(handle);
    }
    ZLOG("ZORVEX|%s|SetChipExposeTime|SetChipExposeTime %f,pllratio=%f,vmax = %d,hmax=%d,shr=%d", profile_.logName,
         microseconds, pllratio, vmax, hmax, shr);
    return 0;
}

// The region keeps its pixels of the image in both stream modes. A live
// readout takes the region's part on the light-sensitive image, from its
// first row rounded down to the sensor's step of two rows, and cuts it one
// row lower when it starts on an odd row: the picture is exactly that part.
uint32_t ZRVG3FULLFRAMEBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const char* name = profile_.logName;
    ZLOG("ZORVEX|%s|SetChipResolution|%sSetChipResolution x=%d y=%d xsize=%d ysize=%d", name,
         profile_.resolutionText, x, y, xsize, ysize);
    const uint64_t ux = uint64_t(x) * camxbin, uxs = uint64_t(xsize) * camxbin;
    const uint64_t uy = uint64_t(y) * camybin, uys = uint64_t(ysize) * camybin;
    // Checked before anything changes, so a refused region keeps the one in force.
    if (ux + uxs > ccdimagew || uy + uys > ccdimageh || uxs == 0 || uys == 0) {
        // A class without its own text keeps a space before "unbinningx".
        const char* text = profile_.resolutionText[0] != '\0' ? profile_.resolutionText : " ";
        ZLOG("ZORVEX|%s|SetChipResolution|%sunbinningx %llu + unbinningxsize %llu > ccdimagew %d || unbinningy %llu + "
             "unbinningysize %llu > ccdimageh %d",
             name, text, static_cast<unsigned long long>(ux), static_cast<unsigned long long>(uxs), ccdimagew,
             static_cast<unsigned long long>(uy), static_cast<unsigned long long>(uys), ccdimageh);
        return ZORVEX_ERROR;
    }
    const uint32_t originX = LightSensitiveImage() ? leftmargin : 0, originY = LightSensitiveImage() ? topmargin : 0;
    const liveimage::Rect onReadout{static_cast<uint32_t>(ux) + originX, static_cast<uint32_t>(uy) + originY,
                                    static_cast<uint32_t>(uxs), static_cast<uint32_t>(uys)};
    const liveimage::Rect part = liveimage::PartOn(
        onReadout,
        {leftmargin, topmargin, profile_.readoutCols - rightmargin - leftmargin,
         profile_.readoutRows - bottommargin - topmargin},
        camxbin, camybin);
    if (live() && part.empty()) {
        ZLOG("ZORVEX|%s|SetChipResolution|region off the light-sensitive image refused", name);
        return ZORVEX_ERROR;
    }
    unbinningx = static_cast<uint32_t>(ux);
    unbinningxsize = static_cast<uint32_t>(uxs);
    unbinningy = static_cast<uint32_t>(uy);
    unbinningysize = static_cast<uint32_t>(uys);
    camx = unbinningxsize / camxbin;
    camy = unbinningysize / camybin;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = profile_.readoutCols;
    const uint32_t rowUnits = profile_.readoutCols * 2 / ROW_UNIT_BYTES;
    if (live()) {
        roixsize = part.width;
        roiysize = part.height;
        liveRow_ = part.y - topmargin;
        const uint32_t oddRow = liveRow_ - LiveCropStart();
        chipoutputsizey = topmargin + bottommargin + oddRow + roiysize;
        SetFPGAFrameSize(handle, rowUnits, chipoutputsizey);
        roixstart = part.x;
        roiystart = topmargin + oddRow;
        vmax_ref = chipoutputsizey + LIVE_VMAX_LEAD;
    } else {
        ZLOG("ZORVEX|%s|SetChipResolution|the real resolution is %dx%d", name, xsize, ysize);
        roixsize = unbinningxsize;
        roiysize = unbinningysize;
        chipoutputsizey = profile_.singleRows;
        roixstart = onReadout.x;
        roiystart = onReadout.y;
        vmax_ref = profile_.vmaxRefSingle;
        SetCMOSCrop(handle, 0, profile_.singleCropRows);
        SetFPGAFrameSize(handle, rowUnits, profile_.singleFrameRows);
    }
    SetFPGARegs50And51(handle, static_cast<uint16_t>(vmax_ref - WINDOW_END_LEAD));
    SetFPGARegs52And53(handle, FRAME_WINDOW_START);
    SetChipExposeTime(handle, camtime);
    if (live()) {
        // Frames of the old rows, in the camera and on the host, are not
        // pictures of this region even where their size matches.
        PulseFPGAReg1(handle);
        rowsChanged = true;
    }
    psize = chipoutputsizex * cambits * chipoutputsizey / 8;
    totalp = 1;
    readp = 1;
    ZLOG("ZORVEX|%s|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d", name,
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|%s|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", name, roixstart, roiystart,
         roixsize, roiysize);
    if (roixstart + roixsize > chipoutputsizex) {
        ZLOG("ZORVEX|%s|SetChipResolution|roixstart %d + roixsize %d > chipoutputsizex %d", name, roixstart,
             roixsize, chipoutputsizex);
        roixstart = 0;
        roixsize = chipoutputsizex;
    }
    if (roiystart + roiysize > chipoutputsizey) {
        ZLOG("ZORVEX|%s|SetChipResolution|roiystart %d + roiysize %d > chipoutputsizey %d", name, roiystart,
             roiysize, chipoutputsizey);
        roiystart = 0;
        roiysize = chipoutputsizey;
    }
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::BeginSingleExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|%s|BeginSingleExposure|%s", profile_.logName, profile_.beginSingleText);
    EnterStreamMode(handle, 0, profile_.logName);
    hmax = hmax_ref + TrafficInForce() * LINE_UNIT;
    const LargeSensorFrame f = FrameForExposure(camtime, vmax_ref, hmax, pllratio, SHORT_LOWER_BOUND);
    vmax = f.vmax;
    shr = f.isLong ? 1 : f.shr;
    sleepframes = f.sleepframes;
    // Unchanged exposure: the registers already hold it (the frame length
    // goes below in any case).
    if (shr != lastshr || static_cast<int32_t>(sleepframes) != lastsleepframes) {
        lastshr = shr;
        lastsleepframes = static_cast<int32_t>(sleepframes);
        if (!f.isLong) {
            uint8_t zero = 0;
            WriteFPGAReg(handle, REG_LONG, 0);
            vendTXD_Ex(handle, REQ_SENSOR_WRITE, SENSOR_BANK, 0, &zero, 1);
            WriteCMOSSHR(handle, shr);
            WriteFPGAReg(handle, REG_AMPV, 0);
            SetFPGASleepFrames(handle, 1);
        } else {
            StopFPGARun(handle);
            WriteCMOSSHR(handle, 1);
            SetFPGASleepFrames(handle, static_cast<uint16_t>(sleepframes));
            WriteFPGAReg(handle, REG_LONG, 1);
            WriteFPGAReg(handle, REG_AMPV, 1);
        }
        SetFPGARegs37And38(handle, sleepframes + 1);
        SetFPGASingleMode(handle);
        SetFPGAReg55(handle, 2);
    }
    StartFPGARun(handle);
    Sleep(SINGLE_ARM_PAUSE_MS);
    StopFPGARun(handle);
    SetFPGAHMAX(handle, hmax);
    SetFPGAVMAX(handle, vmax);
    PulseFPGAReg1(handle);
    StartFPGARun(handle);
    AfterSingleStart(handle);
    exposurestate = EXPOSING;
    if (profile_.beginSingleEndLine) ZLOG("ZORVEX|%s|BeginSingleExposure|END", profile_.logName);
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::BeginLiveExposure(void* handle) {
    flagquit = 0;
    ZLOG("ZORVEX|%s|BeginLiveExposure|%s", profile_.logName, profile_.beginLiveText);
    EnterStreamMode(handle, 1, profile_.logName);
    WriteWhiteBalance(handle);
    // The FPGA streams again after single shots.
    SetFPGALiveMode(handle);
    SetChipExposeTime(handle, camtime);
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3FULLFRAMEBASE::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|%s|StopLiveExposure|StopLiveExposure", profile_.logName);
    StopAsyQCamLive(handle);
    isasylive = 0;
    flagquit = 1;
    return 0;
}

// Starts the reader when it does not run, or again for a new output geometry.
void ZRVG3FULLFRAMEBASE::UpdateParameters(void* handle) {
    if (!live()) return;
    if (chipoutputsizex == oldchipoutputsizex && chipoutputsizey == oldchipoutputsizey &&
        chipoutputbits == oldchipoutputbits && isasylive == 1 && !rowsChanged) {
        return;
    }
    // The reader keeps a stream of the same frame size running: stopped, it
    // starts afresh and drops what it had.
    if (rowsChanged && isasylive == 1) StopAsyQCamLive(handle);
    rowsChanged = false;
    ZLOG("ZORVEX|%s|UpdateParameters|oldchipoutputsizex != chipoutputsizex || oldchipoutputsizey != chipoutputsizey "
         "|| oldchipoutputbits != chipoutputbits || islive == 0",
         profile_.logName);
    oldchipoutputsizex = chipoutputsizex;
    oldchipoutputsizey = chipoutputsizey;
    oldchipoutputbits = chipoutputbits;
    StartStream(handle);
    isasylive = 1;
}

uint32_t ZRVG3FULLFRAMEBASE::GetSingleFrame(void* handle, uint32_t* width, uint32_t* height, uint32_t* bpp,
                                            uint32_t* channels, uint8_t* data) {
    const char* name = profile_.logName;
    if (roixstart + roixsize > chipoutputsizex || roiystart + roiysize > chipoutputsizey || rawarray == nullptr ||
        roiarray == nullptr || data == nullptr) {
        ZLOG("ZORVEX|%s|GetSingleFrame|((roixstart + roixsize) > chipoutputsizex) || ((roiystart + roiysize) > "
             "chipoutputsizey) %d %d %d %d %d %d",
             name, roixstart, roixsize, chipoutputsizex, roiystart, roiysize, chipoutputsizey);
        return ZORVEX_ERROR;
    }
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    const uint64_t rawBytes = uint64_t(chipoutputsizex) * chipoutputsizey * depth / 8;
    if (rawBytes > GetChipMemoryLength()) {
        ZLOG("ZORVEX|%s|GetSingleFrame|frame of %llu bytes does not fit rawarray", name,
             static_cast<unsigned long long>(rawBytes));
        return ZORVEX_ERROR;
    }
    const bool steps = profile_.singleStepLines;
    if (steps) ZLOG("ZORVEX|%s|GetSingleFrame|getsingleframe   MID7", name);
    camchannels = debayeronoff != 0 ? 3 : 1;
    if (width != nullptr) *width = camxbin != 0 ? roixsize / camxbin : roixsize;
    if (height != nullptr) *height = camybin != 0 ? roiysize / camybin : roiysize;
    if (channels != nullptr) *channels = camchannels;
    badframenum = (isexposureupdate | isgainupdate | iswbupdate | isoffsetupdate | isbitsupdate) != 0
                      ? skipframes.load() : 0;
    // The DDR is read on the single-transfer slot, which the stream reader must not share.
    if (isasylive == 1) {
        StopAsyQCamLive(handle);
        isasylive = 0;
    }
    std::memset(rawarray, 0, rawBytes);
    if (steps) ZLOG("ZORVEX|%s|GetSingleExposure|BEGIN", name);
    exposurestate = 2;
    const uint32_t read = ReadImageInDDR_Tarvos(handle, chipoutputsizex, chipoutputsizey, depth, SINGLE_SHOT_FRAMES,
                                                SINGLE_SHOT_KP1, profile_.ddrKP2, DDR_UNIT, 0, rawarray, 0);
    // A wait that gave up leaves the camera exposing: the read asks again.
    if (SingleWaitGaveUp(handle)) return ZORVEX_ERROR;
    if (profile_.stopRunAfterRead) StopFPGARun(handle);
    if (steps) {
        ZLOG("ZORVEX|%s|GetSingleExposure|Finish Read", name);
    } else {
        ZLOG("ZORVEX|%s|GetSingleFrame|Finished Reading,chipoutputsizex * chipoutputsizey * chipoutputbits_t / 8=%d ",
             name, static_cast<int>(rawBytes));
    }
    // The DDR did not fill by the deadline: no frame, rather than zeros.
    if (read != 0) {
        ZLOG("ZORVEX|%s|GetSingleFrame|no frame in the DDR by the deadline", name);
        return ZORVEX_ERROR;
    }
    if (chipoutputbits == 16) {
        SWIFT_MSBLSB16BITS(rawarray, chipoutputsizex, chipoutputsizey);
    } else if (chipoutputbits == 12 || chipoutputbits == 14) {
        SWIFT_MSBLSB(rawarray, chipoutputsizex, chipoutputsizey);
    }
    ZORVEXImageROI(rawarray, chipoutputsizex, chipoutputsizey, depth, roiarray, roixstart, roiystart, roixsize,
                   roiysize);
    uint32_t outW = roixsize, outH = roiysize;
    if (debayeronoff != 0) {
        ZLOG("ZORVEX|%s|GetSingleFrame|debayer", name);
        PixelDataDebayer(roiarray, roixsize, roiysize, depth, data, static_cast<uint8_t>(bayerpattern));
    } else {
        ZLOG("ZORVEX|%s|GetSingleFrame|no debayer", name);
        if (camxbin > 1 || camybin > 1) {
            SoftBinToOutputBits(roiarray, data, roixsize, roiysize, depth, camxbin, camybin);
            outW = roixsize / camxbin;
            outH = roiysize / camybin;
        } else {
            std::memcpy(data, roiarray, uint64_t(roiysize) * roixsize * depth / 8);
        }
    }
    if (cambits == 8 && depth == 16) {
        ImgProcess_RAW16_TO_RAW8(this, data, outW * camchannels, outH);
        if (bpp != nullptr) *bpp = 8;
    } else if (bpp != nullptr) {
        *bpp = 16;
    }
    exposurestate = DELIVERED;
    if (steps) {
        ZLOG("ZORVEX|%s|GetSingleFrame|  getsingleframe | ret = %d", name, 0);
        ZLOG("ZORVEX|%s|GetSingleExposure|END", name);
    }
    return 0;
}

// The timing goes out again with the next exposure, the reader set up again.
void ZRVG3FULLFRAMEBASE::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    lastshr = -1;
    lastsleepframes = -1;
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = 0;
}

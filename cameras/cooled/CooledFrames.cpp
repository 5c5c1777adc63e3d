#include "cameras/cooled/CooledFrames.h"

#include "cameras/usb3/ZRVG3COOLBASE.h"
#include "sdk/ZORVEX3A.h"
#include "sdk/ZRVBASE.h"

namespace cooled {

void SwapRawFrame(ZRVBASE& c, bool log, const char* name) {
    switch (c.chipoutputbits) {
        case 12:
            if (log) ZLOG("ZORVEX|%s|GetSingleFrame|call SWIFT_MSBLSB12BITS", name);
            ZRVCAM::SWIFT_MSBLSB(c.rawarray, c.chipoutputsizex, c.chipoutputsizey);
            break;
        case 14:
            if (log) ZLOG("ZORVEX|%s|GetSingleFrame|call SWIFT_MSBLSB14BITS", name);
            ZRVCAM::SWIFT_MSBLSB(c.rawarray, c.chipoutputsizex, c.chipoutputsizey);
            break;
        case 16:
            if (log) ZLOG("ZORVEX|%s|GetSingleFrame|call SWIFT_MSBLSB16BITS", name);
            ZRVCAM::SWIFT_MSBLSB16BITS(c.rawarray, c.chipoutputsizex, c.chipoutputsizey);
            break;
        default:
            break;
    }
}

void ReportPicture(ZRVBASE& c, uint32_t* w, uint32_t* h, uint32_t* bpp, uint32_t* channels) {
    c.camchannels = c.debayeronoff != 0 ? 3 : 1;
    const bool binned = c.camxbin != 0 && c.camybin != 0;
    if (w != nullptr) *w = binned ? c.roixsize / c.camxbin : c.roixsize;
    if (h != nullptr) *h = binned ? c.roiysize / c.camybin : c.roiysize;
    if (bpp != nullptr) *bpp = c.cambits;
    if (channels != nullptr) *channels = c.camchannels;
}

void KeepHighBytes(ZRVBASE& c) {
    if (c.cambits != 8 || c.chipoutputbits <= 8) return;
    const uint64_t samples = uint64_t(c.chipoutputsizex) * c.chipoutputsizey;
    for (uint64_t i = 0; i < samples; ++i) c.rawarray[i] = c.rawarray[2 * i + 1];
}

void DeliverRegion(ZRVBASE& c, uint8_t* data, bool live) {
    ZRVBASE::ZORVEXImageROI(c.rawarray, c.chipoutputsizex, c.chipoutputsizey, c.cambits, c.roiarray, c.roixstart,
                            c.roiystart, c.roixsize, c.roiysize);
    if (live && (c.brightness != 0 || c.contrast != 0 || c.gamma != 1)) {
        ImgProcess_Contrast_Brightness_Gamma(&c, c.roiarray, c.roixsize, c.roiysize, c.cambits);
    }
    if (c.debayeronoff != 0) {
        if (!live) ZLOG("ZORVEX|cooled|GetSingleFrame|debayer");
        ZRVBASE::PixelDataDebayer(c.roiarray, c.roixsize, c.roiysize, c.cambits, data,
                                  static_cast<uint8_t>(c.bayerpattern));
        return;
    }
    if (!live) ZLOG("ZORVEX|cooled|GetSingleFrame|no debayer");
    if (c.camxbin > 1 || c.camybin > 1) {
        if (!live) ZLOG("ZORVEX|cooled|GetSingleFrame|call PixelDataSoftBin");
        c.SoftBinToOutputBits(c.roiarray, data, c.roixsize, c.roiysize, c.cambits, c.camxbin, c.camybin);
    } else {
        std::memcpy(data, c.roiarray, uint64_t(c.roiysize) * c.roixsize * c.cambits / 8);
    }
}

void DeliverLiveRegionWithSteps(ZRVBASE& c, void* handle, uint8_t* data, const char* name) {
    ZRVBASE::ZORVEXImageROI(c.rawarray, c.chipoutputsizex, c.chipoutputsizey, c.cambits, c.roiarray, c.roixstart,
                            c.roiystart, c.roixsize, c.roiysize);
    const int rows = static_cast<int>(c.roiysize), cols = static_cast<int>(c.roixsize);
    if (c.aecagcon == 1 && c.cambits == 8) {
        AECAGC(handle, cv::Mat(rows, cols, CV_8UC1, c.roiarray), c.MessureMethod.load(), c.ControlMode.load());
    }
    if (c.focuscandyon == 1) {
        const cv::Mat region(rows, cols, c.cambits == 8 ? CV_8UC1 : CV_16UC1, c.roiarray);
        ZLOG("ZORVEX|%s|GetLiveFrame|GetLiveFrame GetFocusCandy=%d", name, GetFocusCandy(region, 0, cols, rows));
    }
    if (c.brightness != 0 || c.contrast != 0 || c.gamma != 1) {
        ImgProcess_Contrast_Brightness_Gamma(&c, c.roiarray, c.roixsize, c.roiysize, c.cambits);
    }
    if (c.debayeronoff == 0) {
        ZLOG("ZORVEX|%s|GetLiveFrame|no debayer", name);
        ZLOG("ZORVEX|%s|GetLiveFrame|roixsize %d roiysize %d camxbin %d camybin %d", name, c.roixsize, c.roiysize,
             c.camxbin, c.camybin);
        if (c.camxbin > 1 || c.camybin > 1) {
            c.SoftBinToOutputBits(c.roiarray, data, c.roixsize, c.roiysize, c.cambits, c.camxbin, c.camybin);
        } else {
            std::memcpy(data, c.roiarray, uint64_t(c.roiysize) * c.roixsize * c.cambits / 8);
        }
        return;
    }
    ZLOG("ZORVEX|%s|GetLiveFrame|debayer", name);
    ZRVBASE::PixelDataDebayer(c.roiarray, c.roixsize, c.roiysize, c.cambits, data, static_cast<uint8_t>(c.bayerpattern));
    if (c.autowbon != 1 || c.autowbframes == 0) return;
    AutoWhiteBalanceStep(handle, cv::Mat(rows, cols, c.cambits == 8 ? CV_8UC3 : CV_16UC3, data).clone());
    // A switch-off meanwhile has set the count to 0; it stays there.
    uint8_t left = c.autowbframes.load();
    while (left > 0 && !c.autowbframes.compare_exchange_weak(left, static_cast<uint8_t>(left - 1))) {
    }
}

uint32_t SetChipBitsMode(ZRVBASE& c, void* handle, uint32_t bits) {
    if (bits == 8 || bits == 16) {
        c.chipoutputbits = c.cambits = bits;
        c.LowLevelA7(handle, bits == 16 ? 1 : 0);
    }
    return 0;
}

// The reader's start records the queue's put count and its first read drops
// what was put before; the camera's output is emptied while no reader runs,
// and its run stop begins a new frame, which the reader keeps whole.
void RestartLiveOutput(ZRVG3COOLBASE& c, void* handle) {
    c.livesettings = c.settingchanges.load();
    StopAsyQCamLive(handle);
    c.StopFPGARun(handle);
    const uint64_t bytes = RawBytes(c);
    InitAsyQCamLive(handle, static_cast<int32_t>(c.chipoutputsizex), static_cast<int32_t>(c.chipoutputsizey),
                    static_cast<int32_t>(WireBits(c)), bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    BeginAsyQCamLive(handle, true);
    c.isasylive = 1;
}

void FollowSettings(ZRVG3COOLBASE& c, void* handle) {
    const uint32_t index = ZORVEX_handle2index(handle);
    const bool changed = c.livesettings.load() != c.settingchanges.load();
    if (index == NO_RECORD || cydev[index].Live.load() == 0 || !changed) return;
    ZLOG("ZORVEX|cooled|GetLiveFrame|a setting changed: the live output starts afresh");
    RestartLiveOutput(c, handle);
}

uint32_t BeginLiveExposure(ZRVG3COOLBASE& c, void* handle) {
    ReinitForStreamMode(c, handle, 1, "cooled");
    c.flagquit = 0;
    RestartLiveOutput(c, handle);
    return 0;
}

uint32_t StopLiveExposure(ZRVBASE& c, void* handle) {
    StopAsyQCamLive(handle);
    c.isasylive = 0;
    c.lastx = c.lasty = c.lastxsize = c.lastysize = c.lastcambits = 0;
    c.flagquit = 1;
    return 0;
}

}  // namespace cooled

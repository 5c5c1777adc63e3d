#include "cameras/usb3/ZRVG3COMMON.h"

#include <climits>
#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint32_t PLACEHOLDER_WIDTH = 9000;
constexpr uint32_t PLACEHOLDER_HEIGHT = 7000;
constexpr double WB_PER_GAIN = 4000.0 / 100;  // the three white-balance values follow the gain

// The frame number's text: where its baseline starts and how it looks.
constexpr int TEXT_X = 50;
constexpr int TEXT_Y = 82;
constexpr int TEXT_FONT = cv::FONT_HERSHEY_COMPLEX;
constexpr double TEXT_SCALE = 0.5;
constexpr int TEXT_THICKNESS = 1;
constexpr double TEXT_COLOUR = 255;

const ControlTable& commonControls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        {
            {CONTROL_BRIGHTNESS, O::All}, {CONTROL_CONTRAST, O::All},   {CONTROL_GAMMA, O::All},
            {CONTROL_GAIN, O::All},       {CONTROL_OFFSET, O::All},     {CONTROL_EXPOSETIME, O::All},
            {CONTROL_SPEED, O::All},      {CONTROL_BITSMODE, O::All},   {CONTROL_USBTRAFFIC, O::All},
            {CAM_BIN1X1MODE, O::All},     {CAM_BIN2X2MODE, O::All},     {CAM_BITS8, O::All},
            {CAM_BITS16, O::All},         {CAM_BAYERTYPE, O::Bayer},
            // Both frame roads work, so both are offered.
            {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All},
        },
        {
            {CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1},
            {CONTROL_CONTRAST, -1.0, 1.0, 0.1},
            {CONTROL_WBRED, 1, 4000, 1},
            {CONTROL_WBBLUE, 1, 4000, 1},
            {CONTROL_WBGREEN, 1, 4000, 1},
            {CONTROL_GAMMA, 0, 2.0, 0.1},
            {CONTROL_GAIN, 0, 100, 1},
            {CONTROL_OFFSET, 0, 2047, 1},
            {CONTROL_EXPOSETIME, 1, 3.6e9, 1},
            {CONTROL_SPEED, 0, 1, 1},
            {CONTROL_BITSMODE, 8, 16, 8},
            {CONTROL_USBTRAFFIC, 0, 60, 1},
            {CONTROL_COOLTEMP, -50, 50, 0.5},
            {CONTROL_COOLER, -50, 50, 0.5},
            {CONTROL_COOLPWM, 0, 255, 1},
            {CONTROL_COOLPWMSET, 0, 255, 1},
        },
        {}, "ZORVEX|ZRVG3COMMON|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3COMMON|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3COMMON::ZRVG3COMMON() {
    camx = ccdimagew = PLACEHOLDER_WIDTH;
    camy = ccdimageh = PLACEHOLDER_HEIGHT;
    ccdpixelw = ccdpixelh = 3.8;
    ccdchipw = 34.2;
    ccdchiph = 26.6;
    cambits = 16;
    camchannels = 1;
    camtime = 20000.0;
    camgain = 30.0;
    camoffset = 255.0;
    usbtraffic = 50;
    camspeed = 0;
    streammode = 0;
    bayerpattern = 4;
    bulkinep = 0x81;
    skipframes = 1;
    flagquit = 1;
}

// Nothing reaches the camera: the settings are only stored.
uint32_t ZRVG3COMMON::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   START");
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|InitChipRegs");
    readframes = 0;
    cambits = DepthInForce();
    if (IsChipHasFunction(CONTROL_SPEED) == 0) {
        const uint32_t result = SetChipSpeed(handle, camspeed);
        if (result != 0) {
            ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|InitChipRegs SetChipSpeed error");
            return result;
        }
    }
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   MID1");
    uint32_t result = SetChipResolution(handle, 0, 0, camx, camy);
    if (result != 0) {
        ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|InitChipRegs SetChipResolution error");
        return result;
    }
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   MID2");
    if (IsChipHasFunction(CONTROL_BITSMODE) == 0) {
        result = SetChipBitsMode(handle, cambits);
        if (result != 0) {
            ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|InitChipRegs SetChipBitsMode error");
            return result;
        }
    }
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   MID3");
    ZLOG("ZORVEX|ZRVG3COMMON|InitChipRegs|  InitChipRegs   END");
    return 0;
}

uint32_t ZRVG3COMMON::SetChipExposeTime(void*, double microseconds) {
    camtime = microseconds;
    return 0;
}

uint32_t ZRVG3COMMON::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    ZLOG("ZORVEX|ZRVG3COMMON|SetChipOffset|camoffset %f", offset);
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG3COMMON::SetChipGain(void* handle, double gain) {
    camgain = gain;
    ZLOG("ZORVEX|ZRVG3COMMON|SetChipGain|camgain %f", gain);
    camred2green = camgreen = camblue2green = gain * WB_PER_GAIN;
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG3COMMON::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    ZLOG("ZORVEX|ZRVG3COMMON|SetChipWBRed|SetChipWBRed %f", value);
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG3COMMON::SetChipWBGreen(void* handle, double value) {
    camgreen = value;
    ZLOG("ZORVEX|ZRVG3COMMON|SetChipWBGreen|SetChipWBGreen %f", value);
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG3COMMON::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    ZLOG("ZORVEX|ZRVG3COMMON|SetChipWBBlue|SetChipWBBlue %f", value);
    return SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG3COMMON::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return commonControls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3COMMON::IsChipHasFunction(uint32_t controlId) { return commonControls().Availability(*this, controlId); }

// 8 or 16 bits (anything else keeps the depth); the region is applied again.
uint32_t ZRVG3COMMON::SetChipBitsMode(void* handle, uint32_t bits) {
    if (bits == 8 || bits == 16) chipoutputbits = cambits = bits;
    return ReapplyRegion(handle);
}

uint32_t ZRVG3COMMON::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG3COMMON|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    camxbin = camybin = 1;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    camx = usb3shared::FOCUS_WIDTH;
    camy = usb3shared::FOCUS_HEIGHT;
    return 0;
}

// The camera streams on its own: only the reader is started.
uint32_t ZRVG3COMMON::BeginLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3COMMON|BeginLiveExposure|  BeginLiveExposure   START   cambits = %d", cambits);
    flagquit = 0;
    EmptyAsyQCamQueue(handle);
    ZLOG("ZORVEX|ZRVG3COMMON|BeginLiveExposure|BeginLiveExposure");
    StartStream(handle);
    isasylive = 1;
    ZLOG("ZORVEX|ZRVG3COMMON|BeginLiveExposure|  BeginLiveExposure  END");
    return 0;
}

uint32_t ZRVG3COMMON::StopLiveExposure(void* handle) {
    ZLOG("ZORVEX|ZRVG3COMMON|StopLiveExposure|ZRVG3COMMON StopLiveExposure");
    StopAsyQCamLive(handle);
    ClearLastGeometry();
    isasylive = 0;
    flagquit = 1;
    return 0;
}

void ZRVG3COMMON::AfterLiveQueueRead() {
    DrawFrameNumber(rawarray, chipoutputsizex, chipoutputsizey, (chipoutputbits + 7) & ~7u);
}

void DrawFrameNumber(uint8_t* raw, uint32_t width, uint32_t height, uint32_t bits) {
    if (raw == nullptr || (bits != 8 && bits != 16) || width > INT_MAX || height > INT_MAX) return;
    const uint32_t number = uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(number));
    int baseline = 0;
    const cv::Size box = cv::getTextSize(text, TEXT_FONT, TEXT_SCALE, TEXT_THICKNESS, &baseline);
    if (int64_t(width) < TEXT_X + box.width || int64_t(height) < TEXT_Y + baseline + TEXT_THICKNESS) return;
    cv::Mat image(static_cast<int>(height), static_cast<int>(width), bits == 16 ? CV_16UC1 : CV_8UC1, raw);
    cv::putText(image, text, cv::Point(TEXT_X, TEXT_Y), TEXT_FONT, TEXT_SCALE, cv::Scalar::all(TEXT_COLOUR),
                TEXT_THICKNESS, cv::LINE_8);
}

#include "cameras/usb3/ZRVG3K63C.h"

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint64_t MAX_WIDTH = 1952;
constexpr uint64_t MAX_HEIGHT = 1237;
constexpr uint32_t K63_FULL_COLUMNS = 3096;
constexpr uint32_t K63_FULL_ROWS = 2095;
constexpr uint32_t SMALLEST_LIVE_WIDTH = 320;
constexpr uint32_t SMALLEST_LIVE_HEIGHT = 240;
constexpr uint32_t BAYER_ANSWER = 4;
constexpr uint32_t FOCUS_STRIP_ROWS = 200;
constexpr uint32_t FOCUS_HALF_STRIP = 100;

const ControlTable& k63Controls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        {
            {CONTROL_BRIGHTNESS, O::All}, {CONTROL_CONTRAST, O::All},   {CONTROL_GAMMA, O::All},
            {CONTROL_GAIN, O::All},       {CONTROL_EXPOSETIME, O::All}, {CONTROL_BITSMODE, O::All},
            {CONTROL_USBTRAFFIC, O::All}, {CONTROL_ST4PORT, O::All},    {CAM_BIN1X1MODE, O::All},
            {CAM_BIN2X2MODE, O::All},     {CONTROL_AMPV, O::All},       {CONTROL_VCAM, O::All},
            {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All},      {CAM_ISCOLOR, O::All},
        },
        {
            {CONTROL_GAIN, 0, 100, 1},
            {CONTROL_OFFSET, 0, 511, 1},
            {CONTROL_EXPOSETIME, 1, 3.6e9, 1},
            {CONTROL_SPEED, 0, 2, 1},
            // No range for the depth and the USB traffic: no value of them
            // is taken (the depth setter answers the failing re-send of the
            // settings, the traffic has no setter).
        },
        {}, "ZORVEX|ZRVG3K63C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K63C|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K63C::ZRVG3K63C() {
    camx = ccdimagew = 1952;
    camy = ccdimageh = 1237;
    ccdpixelw = ccdpixelh = 2.4;
    ccdchipw = 9.993;
    ccdchiph = 8.431;
    cambits = 8;
    camchannels = 1;
    usbtraffic = 30;
    camspeed = 0;
    camtime = 20000.0;
    camgain = 30.0;
    camred2green = camgreen = camblue2green = 64.0;
    streammode = 1;
    flagquit = 1;
    bulkinep = 0x81;
    intinlen = 64;
}

uint32_t ZRVG3K63C::SetChipOffset(void*, double offset) {
    camoffset = offset;
    return 0;
}

// The class has no exposure timing; the exposure keeps its value.
uint32_t ZRVG3K63C::SetChipExposeTime(void*, double) { return 0; }

uint32_t ZRVG3K63C::SetChipGain(void*, double gain) {
    camgain = gain;
    return 0;
}

uint32_t ZRVG3K63C::IsChipHasFunction(uint32_t controlId) {
    if (controlId == CAM_BAYERTYPE) return BAYER_ANSWER;
    return k63Controls().Availability(*this, controlId);
}

uint32_t ZRVG3K63C::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return k63Controls().Limits(controlId, min, max, step);
}

// Nothing is sent. A repeat of the last request (binning alike) changes
// nothing; a live request below 320 x 240 keeps the frame it had.
uint32_t ZRVG3K63C::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K63C|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    // Binned, as the other classes: a binned region reads twice its size.
    if ((uint64_t(x) + xsize) * camxbin > MAX_WIDTH || (uint64_t(y) + ysize) * camybin > MAX_HEIGHT) {
        ZLOG("ZORVEX|ZRVG3K63C|SetChipResolution|x + xsize > ZRVG3K63C_MAX_WIDTH || y + ysize > "
             "ZRVG3K63C_MAX_HEIGHT");
        return ZORVEX_ERROR;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && camxbin == lastcamxbin &&
        camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG3K63C|SetChipResolution|the resolution seems like the last time");
        return 0;
    }
    const bool full = xsize >= MAX_WIDTH && ysize >= MAX_HEIGHT;
    const bool large = xsize >= SMALLEST_LIVE_WIDTH && ysize >= SMALLEST_LIVE_HEIGHT;
    if (streammode != 1 || large) {
        const bool sensorSized = streammode == 1 && full;
        chipoutputsizex = sensorSized ? static_cast<uint32_t>(MAX_WIDTH) : K63_FULL_COLUMNS;
        chipoutputsizey = sensorSized ? static_cast<uint32_t>(MAX_HEIGHT) : K63_FULL_ROWS;
        chipoutputx = chipoutputy = 0;
    }
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    onlyStartX = roixstart = x;
    onlyStartY = roiystart = y;
    onlySizeX = roixsize = camx = xsize;
    onlySizeY = roiysize = camy = ysize;
    psize = static_cast<uint32_t>(uint64_t(xsize) * cambits * ysize / 8);
    totalp = 1;
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    lastcamxbin = camxbin;
    lastcamybin = camybin;
    return 0;
}

// 8 bits, or 16-bit samples for 12; any other value (16 included) is 8.
uint32_t ZRVG3K63C::SetChipBitsMode(void* handle, uint32_t bits) {
    uint8_t flag = 0;
    cambits = 8;
    if (bits == 8) {
        ZLOG("ZORVEX|ZRVG3K63C|SetChipBitsMode|8bits mode");
    } else if (bits == 12) {
        cambits = 16;
        flag = 1;
        ZLOG("ZORVEX|ZRVG3K63C|SetChipBitsMode|16bits mode");
    }
    if (vendTXD_Ex(handle, REQ_DEPTH, 0, 0, &flag, 1) != 0) ZLOG("ZORVEX|ZRVG3K63C|SetChipBitsMode|SetChipBitsMode");
    const uint64_t bytes = uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8;
    InitAsyQCamLive(handle, static_cast<int32_t>(chipoutputsizex), static_cast<int32_t>(chipoutputsizey),
                    static_cast<int32_t>(cambits), bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : -1);
    return ReSetParams2cam(handle);
}

// A 728 x 200 strip for focusing around row y; the strip never starts above
// the first row.
uint32_t ZRVG3K63C::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG3K63C|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    roiystart = y > FOCUS_HALF_STRIP ? y - FOCUS_HALF_STRIP : 0;
    roixsize = usb3shared::FOCUS_WIDTH;
    roiysize = FOCUS_STRIP_ROWS;
    roixstart = 0;
    if (uint64_t(y) + FOCUS_HALF_STRIP > usb3shared::FOCUS_HEIGHT)
        roiystart = usb3shared::FOCUS_HEIGHT - FOCUS_STRIP_ROWS;
    camxbin = camybin = 1;
    camx = usb3shared::FOCUS_WIDTH;
    camy = usb3shared::FOCUS_HEIGHT;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    return 0;
}

// No frame source: an exposure or a stream that could only end at the time
// limit is refused at once, and a read fails rather than report a frame the
// caller's buffer never got.
uint32_t ZRVG3K63C::BeginSingleExposure(void*) {
    ZLOG("ZORVEX|ZRVG3K63C|BeginSingleExposure|no frame source");
    return ZORVEX_ERROR;
}

uint32_t ZRVG3K63C::BeginLiveExposure(void*) {
    ZLOG("ZORVEX|ZRVG3K63C|BeginLiveExposure|no frame source");
    return ZORVEX_ERROR;
}

uint32_t ZRVG3K63C::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) {
    ZLOG("ZORVEX|ZRVG3K63C|GetLiveFrame|no frame source");
    return ZORVEX_ERROR;
}

uint32_t ZRVG3K63C::GetSingleFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) {
    ZLOG("ZORVEX|ZRVG3K63C|GetSingleFrame|no frame source");
    return ZORVEX_ERROR;
}

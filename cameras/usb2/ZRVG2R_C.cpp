#include "cameras/usb2/ZRVG2R_C.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb2/ControlRows.h"
#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"

namespace {

constexpr uint32_t RC_SENSOR_W = 728, RC_SENSOR_H = 512;
constexpr uint16_t REG_CONTROL = 0x301A;
constexpr uint16_t RC_REG_GREEN1 = 0x3056, RC_REG_BLUE = 0x3058, RC_REG_RED = 0x305A, RC_REG_GREEN2 = 0x305C;
constexpr int32_t GREEN_FINE = 16;

struct Readout {
    uint32_t width, height, maxx, maxy;
    uint16_t frameLength, yEnd, xEnd, lineLength, rows;
};
constexpr Readout READOUTS[] = {
    {320, 240, 408, 272, 269, 239, 319, 265, 90},
    {640, 480, 88, 32, 509, 479, 639, 425, 56},
    {728, 512, 0, 0, 541, 511, 727, 469, 51},
};

using usb2::setRange;

}  // namespace

ZRVG2R_C::ZRVG2R_C() {
    ZLOG("ZORVEX|ZRVG2R_C|ZRVG2R_C|ZRVG2R_C");
    camtime = 20000;
    bulkinep = 0x82;
    intinlen = 64;
    camgain = 50;
    camred2green = camgreen = camblue2green = 20;
    camoffset = 32;
    cambits = 8;
    chipoutputbits = 8;
    camx = ccdimagew = RC_SENSOR_W;
    camy = ccdimageh = RC_SENSOR_H;
    ccdchipw = 4.077;
    ccdchiph = 3.136;
    ccdpixelw = ccdpixelh = 5.6;
    camchannels = 1;
    usbtraffic = 30;
    camspeed = 0;
    flagquit = 1;
    streammode = 1;
    bayerpattern = 2;
    guideportonoff = 1;
    guide16bit = 1;
    IsColor = 1;
}

ZRVG2R_C::~ZRVG2R_C() { ZLOG("ZORVEX|ZRVG2R_C|~ZRVG2R_C|~ZRVG2R_C"); }

// The largest picture the camera offers: 16-bit samples debayered to three
// channels, six bytes a pixel.
uint32_t ZRVG2R_C::GetChipMemoryLength() {
    const uint32_t length = (ccdimageh + 100) * (ccdimagew + 100) * 6;
    ZLOG("ZORVEX|ZRVG2R_C|GetChipMemoryLength|GetChipMemoryLength %d", length);
    return length;
}

uint32_t ZRVG2R_C::IsChipHasFunction(uint32_t controlId) {
    ZLOG("ZORVEX|ZRVG2R_C|IsChipHasFunction|IsChipHasFunction");
    if (controlId <= CONTROL_BITSMODE) return 0;
    switch (controlId) {
        case CONTROL_USBTRAFFIC:
        case CONTROL_ST4PORT:
        case CAM_BIN1X1MODE:
        case CAM_BIN2X2MODE:
        case CAM_BITS8:
        case CAM_BITS16:
        case CONTROL_VCAM:
        case CONTROL_GUIDEMODE:
        case CAM_SINGLEFRAME:
        case CAM_LIVEFRAME:
        case CAM_ISCOLOR:  // the colour sensor its Bayer pattern describes
            return 0;
        case CAM_BAYERTYPE:
            return bayerpattern;
        default:
            ZLOG("ZORVEX|ZRVG2R_C|IsChipHasFunction|IsChipHasFunction");
            return ZRVCAM_FAILED;
    }
}

uint32_t ZRVG2R_C::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    ZLOG("ZORVEX|ZRVG2R_C|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    if (usb2::rangeWhereOffered(controlId, min, max, step)) return 0;
    switch (controlId) {
        case CONTROL_BRIGHTNESS:
        case CONTROL_CONTRAST: setRange(min, max, step, -1, 1, 0.1); return 0;
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN: setRange(min, max, step, 0, 40, 1); return 0;
        case CONTROL_GAMMA: setRange(min, max, step, 0, 2, 0.1); return 0;
        case CONTROL_GAIN: setRange(min, max, step, 0, 100, 1); return 0;
        case CONTROL_OFFSET: setRange(min, max, step, 0, 255, 1); return 0;
        case CONTROL_EXPOSETIME: setRange(min, max, step, 1, 3.6e9, 1); return 0;
        case CONTROL_SPEED: setRange(min, max, step, 0, 2, 1); return 0;
        case CONTROL_USBTRAFFIC: setRange(min, max, step, 0, 255, 1); return 0;
        default:
            ZLOG("ZORVEX|ZRVG2R_C|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
            return ZRVCAM_FAILED;
    }
}

// ---- Gain and white balance ----

uint16_t ZRVG2R_C::GainWord(int32_t fine) const {
    return static_cast<uint16_t>((gainstage << 12) | (analoggain << 6) | fine);
}

int32_t ZRVG2R_C::FineOf(double value) {
    if (!std::isfinite(value) || value < 0) return 0;
    return value <= 39 ? static_cast<int32_t>(value / 10 * 16) : 63;
}

uint32_t ZRVG2R_C::SetChipGain(void* handle, double gain) {
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVG2R_C|SetChipGain|SetChipGain");
    camgain = gain;
    constexpr int32_t ANALOG[] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
    constexpr int32_t STAGE[] = {1, 1, 1, 1, 2, 3, 4, 5, 6, 7};
    const double index = std::isfinite(gain) ? std::trunc(gain / 100 * 9) : -1;
    if (index >= 0 && index <= 9) {
        analoggain = ANALOG[static_cast<int>(index)];
        gainstage = STAGE[static_cast<int>(index)];
    }
    uint32_t r = 0;
    SensorWrite(handle, RC_REG_BLUE, GainWord(bluefine), &r);
    SensorWrite(handle, RC_REG_RED, GainWord(redfine), &r);
    SensorWrite(handle, RC_REG_GREEN1, GainWord(GREEN_FINE), &r);
    SensorWrite(handle, RC_REG_GREEN2, GainWord(GREEN_FINE), &r);
    return r;
}

uint32_t ZRVG2R_C::SetChipWBRed(void* handle, double value) {
    iswbupdate = 1;
    ZLOG("ZORVEX|ZRVG2R_C|SetChipWBRed|SetChipWBRed");
    camred2green = value;
    redfine = FineOf(value);
    return I2CTwoWrite(handle, RC_REG_RED, GainWord(redfine));
}

uint32_t ZRVG2R_C::SetChipWBBlue(void* handle, double value) {
    iswbupdate = 1;
    ZLOG("ZORVEX|ZRVG2R_C|SetChipWBBlue|SetChipWBBlue");
    camblue2green = value;
    bluefine = FineOf(value);
    return I2CTwoWrite(handle, RC_REG_BLUE, GainWord(bluefine));
}

uint32_t ZRVG2R_C::SetChipWBGreen(void* handle, double value) {
    iswbupdate = 1;
    ZLOG("ZORVEX|ZRVG2R_C|SetChipWBGreen|SetChipWBGreen");
    camgreen = value;
    uint32_t r = 0;
    SensorWrite(handle, RC_REG_GREEN1, GainWord(GREEN_FINE), &r);
    SensorWrite(handle, RC_REG_GREEN2, GainWord(GREEN_FINE), &r);
    return r;
}

// The setting is stored, so the getter and a new initialisation see it.
uint32_t ZRVG2R_C::SetChipOffset(void* handle, double offset) {
    ZLOG("ZORVEX|ZRVG2R_C|SetChipOffset|SetChipOffset");
    isoffsetupdate = 1;
    camoffset = offset;
    const double v = std::isfinite(offset) ? std::clamp(offset, 0.0, 65535.0) : 0;
    return I2CTwoWrite(handle, 0x301E, static_cast<uint16_t>(v));
}

// ---- Exposure, speed, traffic, depth ----

uint32_t ZRVG2R_C::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG2R_C|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    camtime = microseconds;
    isexposureupdate = 1;
    uint32_t r = SendLongExposure(handle, 0);
    const double clock = cambits == 8 ? 24 : (camspeed == 0 ? 6 : 12);
    const double p = 0.5 / clock;
    I2CTwoRead(handle, usb2::REG16_LINE_LENGTH);
    I2CTwoRead(handle, usb2::REG16_LINE_LENGTH);
    const uint32_t line = I2CTwoRead(handle, usb2::REG16_LINE_LENGTH) & 0xFFFF;
    const double rowTime = line * p;
    const double maxShort = usb2::MAX_SHORT_ROWS * rowTime;
    const double t = std::isfinite(microseconds) && microseconds > 0 ? std::min(microseconds, 4294967295.0) : 0;
    if (t <= maxShort) {
        const uint32_t rows = rowTime > 0 ? static_cast<uint32_t>(t / rowTime) : 1;
        const uint16_t value = std::max<uint16_t>(static_cast<uint16_t>(rows), 1);
        ZLOG("ZORVEX|ZRVG2R_C|SetChipExposeTime|ExpTime < MaxShortExpTime   REG3012 = %d", value);
        SensorWrite(handle, usb2::REG16_INTEGRATION, value, &r);
        Sleep(10);
        SensorWrite(handle, 0xC842, 0xFFFF, &r);
        return r;
    }
    ZLOG("ZORVEX|ZRVG2R_C|SetChipExposeTime|ExpTime > MaxShortExpTime=%f", maxShort);
    SensorWrite(handle, usb2::REG16_INTEGRATION, usb2::MAX_SHORT_ROWS, &r);
    Sleep(10);
    SensorWrite(handle, 0xC842, 0xFFFF, &r);
    const double rest = std::max(t - maxShort - 65535 * p, 0.0);
    ZLOG("ZORVEX|ZRVG2R_C|SetChipExposeTime|ExpTime=%f", rest);
    return FirstFailure(r, SendLongExposure(handle, static_cast<uint32_t>(rest / 1000)));
}

// The camera's pixel clock follows the byte sent: 24 MHz for 8-bit frames
// whichever byte, 6 or 12 MHz for 16-bit ones.
uint32_t ZRVG2R_C::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2R_C|SetChipSpeed|SetChipSpeed %d", speed);
    const uint8_t byte = cambits == 8 ? (speed >= 2 ? 2 : 1) : (speed >= 1 ? 1 : 0);
    setspeed = speed;
    camspeed = byte;
    isspeedupdate = 1;
    const uint32_t r = SendByte(handle, usb2::REQ_SPEED_BYTE, byte);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2R_C::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 20000);
    camtime = kept;
    isusbtrafficupdate = 1;
    usbtraffic = traffic;
    ZLOG("ZORVEX|ZRVG2R_C|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    SensorWrite(handle, usb2::REG16_LINE_LENGTH, TrafficLine(), &r);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint16_t ZRVG2R_C::TrafficLine() const { return static_cast<uint16_t>(50 * usbtraffic + linelength); }

// The read-out's start-up put the line length, the colour gains and the
// offset back to its own values. Answers the first failure of them all.
uint32_t ZRVG2R_C::KeepSettingsInForce(void* handle) {
    uint32_t r = 0;
    SensorWrite(handle, usb2::REG16_LINE_LENGTH, TrafficLine(), &r);
    r = FirstFailure(r, SetChipGain(handle, camgain));
    r = FirstFailure(r, SetChipOffset(handle, camoffset));
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2R_C::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVG2R_C|SetChipBitsMode|SetChipBitsMode");
    isbitsupdate = 1;
    guide16bit = 0;
    cambits = chipoutputbits = 8;
    if (bits == 8) {
        ZLOG("ZORVEX|ZRVG2R_C|SetChipBitsMode|8bits mode");
    } else if (bits == 16 && (guideportonoff != 1 || streammode == 1)) {
        cambits = 16;
        chipoutputbits = 12;
        ZLOG("ZORVEX|ZRVG2R_C|SetChipBitsMode|16bits mode");
    } else if (bits == 16) {
        guide16bit = 1;
        ZLOG("ZORVEX|ZRVG2R_C|SetChipBitsMode|16bits mode, Guide On");
    }
    uint32_t r = SendByte(handle, usb2::REQ_TRANSFER_BITS, cambits == 16 ? 1 : 0);
    if (r != 0) ZLOG("ZORVEX|ZRVG2R_C|SetChipBitsMode|vendTXD");
    r = FirstFailure(r, SetChipSpeed(handle, setspeed));
    return FirstFailure(r, ReapplyRegion(handle));
}

// ---- Region, start-up, focus ----

uint32_t ZRVG2R_C::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG2R_C|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (uint64_t(camxbin) * (uint64_t(x) + xsize) > RC_SENSOR_W ||
        uint64_t(camybin) * (uint64_t(y) + ysize) > RC_SENSOR_H) {
        ZLOG("ZORVEX|ZRVG2R_C|SetChipResolution|(x %d + xsize %d) * camxbin %d > 728 || (y %d + ysize %d) * camybin %d "
             "> 512",
             x, xsize, camxbin, y, ysize, camybin);
        return ZRVCAM_FAILED;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG2R_C|SetChipResolution|the resolution seems like the last time");
        return 0;
    }
    isresolutionupdate = 1;
    const uint32_t W = camxbin * xsize, H = camybin * ysize, X = x * camxbin, Y = y * camybin;
    const Readout* r = &READOUTS[2];
    if (streammode == 1 && W <= 320 && H <= 240) {
        r = &READOUTS[0];
    } else if (streammode == 1 && W <= 640 && H <= 480) {
        r = &READOUTS[1];
    }
    uint32_t written = WriteStartUp(handle);
    ZLOG("ZORVEX|ZRVG2R_C|SetChipResolution|real resolution is %dx%d", r->width, r->height);
    chipoutputx = std::min(X, r->maxx);
    chipoutputy = std::min(Y, r->maxy);
    roixstart = X - chipoutputx;
    roiystart = Y - chipoutputy;
    SensorWrite(handle, REG_CONTROL, 0x10D0, &written);
    Sleep(1);
    SensorWrite(handle, 0x3002, chipoutputy, &written);
    SensorWrite(handle, 0x3004, chipoutputx, &written);
    SensorWrite(handle, 0x300A, r->frameLength, &written);
    SensorWrite(handle, 0x3006, chipoutputy + r->yEnd, &written);
    SensorWrite(handle, 0x3008, chipoutputx + r->xEnd, &written);
    SensorWrite(handle, usb2::REG16_LINE_LENGTH, r->lineLength, &written);
    // A read that failed answers its error, no line: the read-out's own stands.
    const uint32_t line = I2CTwoRead(handle, usb2::REG16_LINE_LENGTH);
    linelength = static_cast<int32_t>(line <= 0xFFFF ? line : r->lineLength);
    SensorWrite(handle, usb2::REG16_INTEGRATION, r->rows, &written);
    SensorWrite(handle, usb2::REG16_INTEGRATION, r->rows, &written);
    Sleep(4);
    SensorWrite(handle, REG_CONTROL, 0x10D0, &written);
    Sleep(1);
    SensorWrite(handle, REG_CONTROL, 0x10D4, &written);
    chipoutputsizex = r->width;
    chipoutputsizey = r->height;
    camx = roixsize = W;
    camy = roiysize = H;
    return FinishResolution(handle, x, y, xsize, ysize, written);
}

void ZRVG2R_C::InitCmos(void* handle) { WriteStartUp(handle); }

uint32_t ZRVG2R_C::WriteStartUp(void* handle) {
    ZLOG("ZORVEX|ZRVG2R_C|InitCmos|InitCmos");
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 20000);
    camtime = kept;
    struct Write {
        uint16_t reg, value;
    };
    constexpr Write HOST_COMMANDS[] = {
        {0x0040, 0x8101}, {0xC972, 5},      {0x098E, 0x4802}, {0xC802, 0},      {0xC800, 0},      {0xC806, 727},
        {0xC804, 511},    {0xC80C, 164},    {0xC80E, 434},    {0xC810, 853},    {0xC812, 530},    {0xC814, 49},
        {0xC816, 514},    {0xC806, 727},    {0xC86C, 0},      {0xC882, 0x3C00}, {0xC884, 0x3C00}, {0xC968, 728},
        {0xC96A, 512},    {0xC96C, 512},    {0x098E, 0x4960}, {0xC960, 0},      {0xC8FF, 0},      {0xA804, 0},
        {0xFC00, 0},      {0x0040, 0x8606}, {0xC864, 1},      {0xC858, 0x11},   {0xC972, 0x25},   {0xC972, 0x25},
        {0xC858, 0x11},   {0xC83D, 2},      {0xC83A, 0x20},   {0xC83C, 0},      {0x9427, 0},      {0x9427, 0},
        {0x9427, 0},      {0xC850, 0},      {0x001E, 0x0302}, {0xFC00, 0x2800}, {0x0040, 0x8100}, {0x0040, 0x8101},
        {0x3056, 0x101F}, {0x305C, 0x101F}, {0x305A, 0x101F}, {0x3058, 0x103B},
    };
    constexpr Write AFTER_PAUSE[] = {{0x305A, 0x101F}, {0x3058, 0x103B}, {0x301E, 32},
                                     {0x300C, 469},    {0x3012, 51},     {0x3040, 65}, {0x3015, 0}};
    SensorWrite(handle, 0x001A, 0x0026, &r);
    Sleep(20);
    for (const Write& w : HOST_COMMANDS) SensorWrite(handle, w.reg, w.value, &r);
    Sleep(20);
    for (const Write& w : AFTER_PAUSE) SensorWrite(handle, w.reg, w.value, &r);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2R_C::SetFocusSetting(void* /*handle*/, uint32_t x, uint32_t y) {
    if (streammode == 1) return 0;
    ZLOG("ZORVEX|ZRVG2R_C|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    roiystart = FocusWindowStart(y, 200, RC_SENSOR_H);
    roixstart = 0;
    roixsize = RC_SENSOR_W;
    roiysize = 200;
    camxbin = camybin = 1;
    camx = RC_SENSOR_W;
    camy = RC_SENSOR_H;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    return 0;
}

#include "cameras/usb2/VISK14E.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cameras/usb2/ControlRows.h"
#include "core/Log.h"

namespace {

constexpr uint32_t K14E_SENSOR_W = 1280, K14E_SENSOR_H = 1024;
constexpr uint16_t WINDOW_X0 = 201, WINDOW_Y0 = 26;

uint8_t low(uint32_t v) { return static_cast<uint8_t>(v); }
uint8_t high(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
// Held below 2^32: a value near the top stays a multiple of 4 past any sensor.
uint32_t upTo4(uint32_t v) { return static_cast<uint32_t>(std::min<uint64_t>((uint64_t(v) + 3) / 4 * 4, 0xFFFFFFFCu)); }

using usb2::setRange;

// Colour gain byte of a white-balance setting.
uint8_t colourByte(double value) {
    const double v = std::isfinite(value) ? std::trunc(value * 191 / 100 + 64) : 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

VISK14E::VISK14E() {
    bulkinep = 0x86;
    camtime = 20000;
    cambits = 8;
    camgain = 30;
    camred2green = camgreen = camblue2green = 30;
    camoffset = 10;
    camx = ccdimagew = K14E_SENSOR_W;
    camy = ccdimageh = K14E_SENSOR_H;
    ccdchipw = 4.6;
    ccdchiph = 3.7;
    ccdpixelw = ccdpixelh = 3.63;
    camchannels = 1;
    camspeed = 0;
    camxbin = camybin = 1;
    onlyStartX = onlyStartY = 0;
    onlySizeX = K14E_SENSOR_W;
    onlySizeY = K14E_SENSOR_H;
    bayerpattern = 3;
}

// ---- Wire ----

uint32_t VISK14E::WriteRegister(void* handle, uint8_t reg, uint8_t value) {
    uint8_t block[REGISTER_BYTES] = {0, reg, value};
    return vendTXD(handle, REQ_REGISTER, block, sizeof block);
}

uint32_t VISK14E::SendWindow(void* handle, uint16_t width, uint16_t height) {
    uint8_t block[WINDOW_BYTES] = {};
    const uint32_t words[] = {WINDOW_X0, uint32_t(WINDOW_X0) + width, WINDOW_Y0, uint32_t(WINDOW_Y0) + height};
    for (size_t i = 0; i < 4; ++i) {
        block[1 + 2 * i] = high(words[i]);
        block[2 + 2 * i] = low(words[i]);
    }
    return vendTXD(handle, REQ_WINDOW, block, sizeof block);
}

uint32_t VISK14E::SendBulk(void* handle, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> data(bytes);
    return sendBulkCommand(handle, static_cast<uint8_t>(data.size()), data.data());
}

uint32_t VISK14E::SendColour(void* handle) {
    const uint8_t g = colourByte(camgreen);
    return SendBulk(handle, {3, colourByte(camred2green), g, g, colourByte(camblue2green)});
}

// ---- Operations ----

uint32_t VISK14E::DisConnectCamera(void* /*handle*/) {
    closeCamera();
    return 0;
}

uint32_t VISK14E::InitChipRegs(void* handle) {
    uint32_t r = SetChipSpeed(handle, camspeed);
    if (r == 0) r = SetChipExposeTime(handle, camtime);
    if (r == 0) r = SetChipGain(handle, camgain);
    if (r == 0) r = SetChipResolution(handle, 0, 0, K14E_SENSOR_W, K14E_SENSOR_H);
    return r;
}

uint32_t VISK14E::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    ZLOG("ZORVEX|VISK14E|SetChipOffset|SetChipOffset camoffset=%f", offset);
    const uint32_t v = static_cast<uint32_t>(std::isfinite(offset) ? std::clamp(offset, 0.0, 65535.0) : 0);
    WriteRegister(handle, 31, low(v));
    WriteRegister(handle, 32, high(v));
    return 0;
}

// Whole frame periods and the line within the last one; a short exposure
// pulses register 5.
uint32_t VISK14E::SetChipExposeTime(void* handle, double microseconds) {
    camtime = microseconds;
    const double ms = std::isfinite(microseconds) ? std::clamp(microseconds / 1000, 0.0, 4e9) : 0;
    const double period = resolutionmode == 1 ? 11 : 40;
    const double lines = resolutionmode == 1 ? 511 : 1063;
    const uint32_t n = static_cast<uint32_t>(std::trunc(ms / period));
    const double rest = std::fmod(ms, period);
    const uint32_t s = static_cast<uint32_t>(std::max(std::trunc(lines - rest * lines / period), 0.0));
    WriteRegister(handle, 6, low(n));
    WriteRegister(handle, 7, high(n));
    if (ms < period) {
        WriteRegister(handle, 5, 1);
        WriteRegister(handle, 5, 0);
    }
    WriteRegister(handle, 8, low(s));
    WriteRegister(handle, 9, high(s));
    return 0;
}

uint32_t VISK14E::SetChipGain(void* handle, double gain) {
    camgain = gain;
    const double scaled = std::isfinite(gain) ? std::clamp(std::trunc(gain * 3585 * 2 / 100), -1e9, 1e9) : 0;
    const uint16_t a = static_cast<uint16_t>(static_cast<int64_t>(scaled));
    uint32_t c = 0;
    uint8_t e = 0;
    if (a < 3585) {
        c = 4096u - a;
    } else if (a < 7170) {
        c = 7681u - a;
        e = 63;
    } else {
        return 0;
    }
    WriteRegister(handle, 28, low(c));
    WriteRegister(handle, 29, high(c));
    WriteRegister(handle, 30, e);
    return 0;
}

uint32_t VISK14E::SetChipWBRed(void* handle, double value) {
    ZLOG("ZORVEX|VISK14E|SetChipWBRed|SetChipWBRed camred2green=%f", value);
    camred2green = value;
    SendColour(handle);
    return 0;
}

uint32_t VISK14E::SetChipWBGreen(void* handle, double value) {
    ZLOG("ZORVEX|VISK14E|SetChipWBGreen|SetChipWBGreen camgreen=%f", value);
    camgreen = value;
    SendColour(handle);
    return 0;
}

uint32_t VISK14E::SetChipWBBlue(void* handle, double value) {
    ZLOG("ZORVEX|VISK14E|SetChipWBBlue|SetChipWBBlue camblue2green=%f", value);
    camblue2green = value;
    SendColour(handle);
    return 0;
}

uint32_t VISK14E::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN:
        case CONTROL_GAIN: setRange(min, max, step, 1, 100, 1); return 0;
        case CONTROL_OFFSET:
        case CONTROL_USBTRAFFIC: setRange(min, max, step, 0, 255, 1); return 0;
        case CONTROL_EXPOSETIME: setRange(min, max, step, 1, 3.6e9, 1); return 0;
        case CONTROL_SPEED: setRange(min, max, step, 0, 2, 1); return 0;
        case CONTROL_BITSMODE: setRange(min, max, step, 8, 8, 8); return 0;
        default:
            ZLOG("ZORVEX|VISK14E|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
            return ZRVCAM_FAILED;
    }
}

// Origin and size go up to multiples of 4; a window inside 640 x 480 takes
// the small output.
uint32_t VISK14E::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|VISK14E|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    const uint32_t x4 = upTo4(x), y4 = upTo4(y), xs4 = upTo4(xsize), ys4 = upTo4(ysize);
    if (uint64_t(x4) + xs4 > K14E_SENSOR_W || uint64_t(y4) + ys4 > K14E_SENSOR_H) {
        ZLOG("ZORVEX|VISK14E|SetChipResolution|x + xsize > VISK14E_MAX_WIDTH || y + ysize > VISK14E_MAX_HEIGHT");
        return ZRVCAM_FAILED;
    }
    if (x4 + xs4 <= 640 && y4 + ys4 <= 480) {
        SendBulk(handle, {0});
        const uint8_t writes[][2] = {{1, 2},     {22, 0x7C}, {23, 0xC1}, {24, 18},
                                     {127, 0x38}, {126, 0x40}, {125, 0x02}, {124, 0x00}};
        for (const auto& w : writes) WriteRegister(handle, w[0], w[1]);
        SendWindow(handle, 640, 480);
        resolutionmode = 1;
        SendBulk(handle, {4, 10, 0xC9, 0x03, 0x49});
        SendBulk(handle, {3, 64, 64, 64, 64});
        ZLOG("ZORVEX|VISK14E|SetChipResolution|chipoutput resolution is 640x480");
        chipoutputsizex = 640;
        chipoutputsizey = 480;
        psize = 307200;
    } else {
        ZLOG("ZORVEX|VISK14E|SetChipResolution|chipoutput resolution is 1280x1024");
        SendBulk(handle, {0});
        const uint8_t writes[][2] = {{1, 0}, {127, 0x5D}, {126, 0xC0}, {125, 0x04}, {124, 0x28}};
        for (const auto& w : writes) WriteRegister(handle, w[0], w[1]);
        SendWindow(handle, K14E_SENSOR_W, K14E_SENSOR_H);
        resolutionmode = 0;
        SendBulk(handle, {4, 10, 0xC9, 0x05, 0xC9});
        SendBulk(handle, {3, 64, 64, 64, 64});
        chipoutputsizex = K14E_SENSOR_W;
        chipoutputsizey = K14E_SENSOR_H;
        psize = 1310720;
    }
    totalp = readp = 1;
    chipoutputx = chipoutputy = 0;
    onlyStartX = onlyStartY = 0;
    onlySizeX = xs4;
    onlySizeY = ys4;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    roixstart = x4;
    roiystart = y4;
    roixsize = camx = xs4;
    roiysize = camy = ys4;
    ZLOG("ZORVEX|VISK14E|SetChipResolution|chipoutputx=%d chipoutputy=%d chipoutputsizex=%d chipoutputsizey=%d",
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|VISK14E|SetChipResolution|roixstart=%d roiystart=%d roixsize=%d roiysize=%d", roixstart, roiystart,
         roixsize, roiysize);
    lastx = x4;
    lasty = y4;
    lastxsize = xs4;
    lastysize = ys4;
    lastcambits = cambits;
    return 0;
}

uint32_t VISK14E::BeginSingleExposure(void* /*handle*/) { return ZRVCAM_FAILED; }

uint32_t VISK14E::BeginLiveExposure(void* handle) {
    flagquit = 0;
    return beginVideo(handle);
}

uint32_t VISK14E::StopLiveExposure(void* /*handle*/) {
    flagquit = 1;
    return 0;
}

uint32_t VISK14E::IsChipHasFunction(uint32_t controlId) {
    ZLOG("ZORVEX|VISK14E|IsChipHasFunction|IsChipHasFunction CONTROL_ID=%d", controlId);
    switch (controlId) {
        case CONTROL_WBRED:
        case CONTROL_WBBLUE:
        case CONTROL_WBGREEN:
        case CONTROL_GAIN:
        case CONTROL_OFFSET:
        case CONTROL_EXPOSETIME:
        case CONTROL_BITSMODE:
        case CAM_BIN1X1MODE:
        case CAM_BIN2X2MODE:
        case CAM_BITS8:
        case CONTROL_VCAM:
        case CAM_SINGLEFRAME:
        case CAM_LIVEFRAME:
        case CAM_ISCOLOR:
            return 0;
        case CAM_BAYERTYPE:
            return 3;
        default:
            return ZRVCAM_FAILED;
    }
}

uint32_t VISK14E::SetChipSpeed(void* /*handle*/, uint32_t speed) {
    camspeed = speed;
    return 0;
}

uint32_t VISK14E::SetChipBitsMode(void* /*handle*/, uint32_t /*bits*/) {
    cambits = 8;
    return 0;
}

uint32_t VISK14E::SetChipBinMode(void* /*handle*/, uint32_t xbin, uint32_t ybin) {
    ZLOG("ZORVEX|VISK14E|SetChipBinMode|SetChipBinMode %d %d", xbin, ybin);
    forcebinupdate = 0;
    const bool two = xbin == 2 && ybin == 2;
    const uint32_t control = two ? CAM_BIN2X2MODE : CAM_BIN1X1MODE;
    const uint32_t r = IsChipHasFunction(control);
    if (r != 0 && (two || (xbin == 1 && ybin == 1))) {
        ZLOG(two ? "ZORVEX|VISK14E|SetChipBinMode|IsChipHasFunction(CAM_BIN2X2MODE) ?"
                 : "ZORVEX|VISK14E|SetChipBinMode|IsChipHasFunction(CAM_BIN1X1MODE) ?");
        return r;
    }
    camxbin = camybin = two ? 2 : 1;
    return 0;
}

// Scans from the last byte.
uint32_t VISK14E::IsImageAllZero(uint32_t width, uint32_t height, uint8_t* data) {
    if (data == nullptr) return 1;
    for (uint64_t i = uint64_t(width) * height; i-- > 0;) {
        if (data[i] != 0) return 0;
    }
    return 1;
}

// No frames are read: the live export must not report the caller's buffer
// as a frame.
uint32_t VISK14E::GetLiveFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) { return ZRVCAM_FAILED; }

// The export polls until its time-out: a pause keeps it from spinning.
uint32_t VISK14E::GetSingleFrame(void*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint8_t*) {
    Sleep(1);
    return ZRVCAM_FAILED;
}

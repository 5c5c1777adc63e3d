// The 2592 x 1944 colour and mono models and the 2048 x 1536 colour model.
#include <algorithm>
#include <cmath>

#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "cameras/usb2/ZRVG2P.h"
#include "core/Log.h"

namespace {

constexpr uint32_t P_W = 2592, P_H = 1944, T_W = 2048, T_H = 1536;

bool beyond(uint32_t bin, uint32_t start, uint32_t size, uint32_t limit) {
    return uint64_t(bin) * (uint64_t(start) + size) > limit;
}

// Answers the first failure.
uint32_t writeWindow(ZRVG2PBASE& c, void* handle, uint32_t row, uint32_t column, uint32_t height, uint32_t width) {
    uint32_t r = 0;
    c.SensorWrite(handle, usb2::REG8_ROW, row, &r);
    c.SensorWrite(handle, usb2::REG8_COLUMN, column, &r);
    c.SensorWrite(handle, usb2::REG8_HEIGHT, height - 1, &r);
    c.SensorWrite(handle, usb2::REG8_WIDTH, width - 1, &r);
    c.SensorWrite(handle, usb2::REG8_ROW_MODE, 0, &r);
    c.SensorWrite(handle, usb2::REG8_COLUMN_MODE, 0, &r);
    return r;
}

void describe(ZRVBASE& c, uint32_t w, uint32_t h, double chipw, double chiph, double pixel) {
    c.camx = c.ccdimagew = w;
    c.camy = c.ccdimageh = h;
    c.ccdchipw = chipw;
    c.ccdchiph = chiph;
    c.ccdpixelw = c.ccdpixelh = pixel;
    c.bulkinep = 0x82;
    c.cambits = 8;
    c.chipoutputbits = 8;
    c.camchannels = 1;
    c.usbtraffic = 0;
    c.camspeed = 0;
    c.flagquit = 1;
}

}  // namespace

// ---- 2592 x 1944 ----

ZRVG2P5MBASE::ZRVG2P5MBASE() {
    describe(*this, P_W, P_H, 5.7, 4.28, 2.2);
    forcebinupdate = 0;
    streammode = 1;
}

// The sensor reads the region itself.
uint32_t ZRVG2P5MBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|%s|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", LogName(), x, y, xsize, ysize);
    if (beyond(camxbin, x, xsize, P_W) || beyond(camybin, y, ysize, P_H)) {
        ZLOG(camtype == 3014 ? "ZORVEX|ZRVG2P_M|SetChipResolution|x + xsize > ZRVG2P_M_MAX_WIDTH || y + ysize > "
                               "ZRVG2P_M_MAX_HEIGHT"
                             : "ZORVEX|ZRVG2P_C|SetChipResolution|x + xsize > ZRVG2P_C_MAX_WIDTH || y + ysize > "
                               "ZRVG2P_C_MAX_HEIGHT");
        return ZRVCAM_FAILED;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|%s|SetChipResolution|the resolution seems like the last time", LogName());
        return 0;
    }
    chipoutputx = x * camxbin;
    chipoutputsizex = xsize * camxbin;
    chipoutputy = y * camybin;
    chipoutputsizey = ysize * camybin;
    isresolutionupdate = 1;
    const uint32_t r = writeWindow(*this, handle, chipoutputy + 54, chipoutputx + 16, chipoutputsizey, chipoutputsizex);
    roixstart = roiystart = 0;
    roixsize = camx = chipoutputsizex;
    roiysize = camy = chipoutputsizey;
    return FinishResolution(handle, x, y, xsize, ysize, r);
}

uint32_t ZRVG2P5MBASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    isusbtrafficupdate = 1;
    return SetTraffic(handle, traffic);
}

uint32_t ZRVG2P5MBASE::SetFocusSetting(void* /*handle*/, uint32_t /*x*/, uint32_t y) {
    if (streammode == 1) return 0;
    roixstart = 0;
    roixsize = P_W;
    roiysize = 200;
    roiystart = FocusWindowStart(y, 200, P_H);
    camxbin = camybin = 1;
    camx = P_W;
    camy = P_H;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    forcebinupdate = 1;
    return 0;
}

uint32_t ZRVG2P5MBASE::SetBits(void* handle, uint32_t bits, bool alwaysRegion) {
    isbitsupdate = 1;
    guide16bit = 0;
    cambits = chipoutputbits = 8;
    if (bits == 8) {
        ZLOG("ZORVEX|%s|SetChipBitsMode|8bits mode", LogName());
    } else if (bits == 16 && (guideportonoff != 1 || streammode == 1)) {
        cambits = 16;
        chipoutputbits = 12;
        ZLOG("ZORVEX|%s|SetChipBitsMode|16bits mode", LogName());
    } else if (bits == 16) {
        guide16bit = 1;
        ZLOG("ZORVEX|%s|SetChipBitsMode|16bits mode, Guide On", LogName());
    }
    const uint32_t r = SendByte(handle, usb2::REQ_TRANSFER_BITS, cambits == 16 ? 1 : 0);
    if (r != 0) ZLOG("ZORVEX|%s|SetChipBitsMode|vendTXD", LogName());
    if (!alwaysRegion && streammode != 1) return r;
    return FirstFailure(r, ReapplyRegion(handle));
}

ZRVG2P_C::ZRVG2P_C() {
    camtime = 200000;
    camgain = 30;
    camred2green = camblue2green = camgreen = 50;
    bayerpattern = 4;
    IsColor = 1;
}

// The balance settings run 0..100 around 50.
uint32_t ZRVG2P_C::SetChipGain(void* handle, double gain) {
    return ColourGain(handle, gain, (camred2green + 50) / 100, (camblue2green + 50) / 100);
}

uint32_t ZRVG2P_C::SetChipWBRed(void* handle, double value) { return StoreAndRegain(handle, camred2green, value); }

uint32_t ZRVG2P_C::SetChipWBBlue(void* handle, double value) { return StoreAndRegain(handle, camblue2green, value); }

// 16-bit frames are read at speed 1 at most; the exposure is timed at the
// speed sent.
uint32_t ZRVG2P_C::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2P_C|SetChipSpeed|SetChipSpeed %d", speed);
    setspeed = speed;
    const uint8_t byte = cambits == 16 ? (speed != 0 ? 1 : 0) : static_cast<uint8_t>(speed);
    const uint32_t r = SendByte(handle, usb2::REQ_SENSOR_SPEED, byte);
    camspeed = byte;
    isspeedupdate = 1;
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2P_C::SetChipBitsMode(void* handle, uint32_t bits) {
    const uint32_t r = SetBits(handle, bits, true);
    return FirstFailure(r, SetChipSpeed(handle, setspeed));
}

ZRVG2P_M::ZRVG2P_M() {
    camtime = 20000;
    camgain = 0;
    bayerpattern = 0;
    IsColor = 0;
}

// 6..41, then 0x30 with a digital factor of k eighths in the high bits.
uint16_t ZRVG2P_M::GainRegister(double gain) {
    const uint32_t i = static_cast<uint32_t>(std::clamp(std::isfinite(gain) ? gain : 0, 0.0, double(GAIN_ENTRIES - 1)));
    if (i <= 35) return static_cast<uint16_t>(6 + i);
    return static_cast<uint16_t>(0x30 + (i - 36) * 0x400);
}

// The stored gain reads as set after a failed write too: only one the
// camera took is not sent again.
uint32_t ZRVG2P_M::SetChipGain(void* handle, double gain) {
    if (gain == camgain && !gainunsent) return 0;
    camgain = gain;
    isgainupdate = 1;
    const uint32_t r = I2CTwoWrite(handle, usb2::REG8_GAIN, GainRegister(gain));
    gainunsent = r != 0;
    return r;
}

uint32_t ZRVG2P_M::SetChipSpeed(void* handle, uint32_t speed) {
    setspeed = speed;
    const uint32_t r = SendByte(handle, usb2::REQ_SENSOR_SPEED, static_cast<uint8_t>(speed));
    camspeed = speed;
    isspeedupdate = 1;
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2P_M::SetChipBitsMode(void* handle, uint32_t bits) { return SetBits(handle, bits, false); }

// ---- 2048 x 1536 ----

ZRVG2T_C::ZRVG2T_C() {
    describe(*this, T_W, T_H, 6.55, 4.92, 3.2);
    camtime = 20000;
    camgain = 30;
    camred2green = camblue2green = camgreen = 50;
    bayerpattern = 4;
    streammode = 0;
    IsColor = 1;
}

uint32_t ZRVG2T_C::SetChipExposeTime(void* handle, double microseconds) {
    const uint32_t r = SendLongExposure(handle, 0);
    return FirstFailure(r, ExposeSensor(handle, microseconds));
}

uint32_t ZRVG2T_C::SetChipGain(void* handle, double gain) {
    return ColourGain(handle, gain, camred2green / 100, camblue2green / 100);
}

uint32_t ZRVG2T_C::SetChipWBRed(void* handle, double value) { return StoreAndRegain(handle, camred2green, value); }

uint32_t ZRVG2T_C::SetChipWBBlue(void* handle, double value) { return StoreAndRegain(handle, camblue2green, value); }

// Sizes go up to a multiple of 4. Live mode reads the region itself, single
// mode the whole sensor with the region cut on the host.
uint32_t ZRVG2T_C::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG2T_C|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (beyond(camxbin, x, xsize, T_W) || beyond(camybin, y, ysize, T_H)) {
        ZLOG("ZORVEX|ZRVG2T_C|SetChipResolution|(x %d + xsize %d) * camxbin %d > ZRVG2T_C_MAX_WIDTH || (y %d + ysize %d) "
             "* camybin %d > ZRVG2T_C_MAX_HEIGHT",
             x, xsize, camxbin, y, ysize, camybin);
        return ZRVCAM_FAILED;
    }
    const uint32_t xs = (xsize + 3) / 4 * 4, ys = (ysize + 3) / 4 * 4;
    if (x == lastx && y == lasty && xs == lastxsize && ys == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG2T_C|SetChipResolution|the resolution seems like the last time setted");
        return 0;
    }
    // Both roads deliver the rounded region times the bin; rounded past the
    // image it starts back by the rounding, as the focus window ends on the
    // last row. Live mode reads just that.
    roixsize = std::min(camxbin * xs, T_W);
    roiysize = std::min(camybin * ys, T_H);
    roixstart = std::min(x * camxbin, T_W - roixsize);
    roiystart = std::min(y * camybin, T_H - roiysize);
    const uint32_t shownX = roixstart / camxbin, shownY = roiystart / camybin;
    uint32_t written = 0;
    if (streammode == 1) {
        written = writeWindow(*this, handle, roiystart + 20, roixstart + 28, roiysize, roixsize);
        chipoutputsizex = roixsize;
        chipoutputsizey = roiysize;
        roixstart = roiystart = 0;
    } else {
        written = writeWindow(*this, handle, 20, 28, T_H, T_W);
        chipoutputsizex = T_W;
        chipoutputsizey = T_H;
    }
    chipoutputx = chipoutputy = 0;
    camx = camxbin * xs;
    camy = camybin * ys;
    isresolutionupdate = 1;
    const uint32_t r = FinishResolution(handle, x, y, xs, ys, written);
    // The region delivered, which GetZORVEXEffectiveArea reports.
    RememberRegion(shownX, shownY, roixsize / camxbin, roiysize / camybin);
    return r;
}

uint32_t ZRVG2T_C::SetChipUSBTraffic(void* handle, uint32_t traffic) { return SetTraffic(handle, traffic); }

// Single frames are read at speed 0.
uint32_t ZRVG2T_C::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2T_C|SetChipSpeed|SetChipSpeed %d", speed);
    setspeed = speed;
    const uint8_t byte = streammode == 1 ? static_cast<uint8_t>(speed) : 0;
    const uint32_t r = SendByte(handle, usb2::REQ_SENSOR_SPEED, byte);
    camspeed = byte;
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2T_C::SetChipBitsMode(void* handle, uint32_t bits) {
    if (bits == 8) ZLOG("ZORVEX|ZRVG2T_C|SetChipBitsMode|8bits mode");
    cambits = chipoutputbits = 8;
    const uint32_t r = SendByte(handle, usb2::REQ_TRANSFER_BITS, 0);
    if (r != 0) ZLOG("ZORVEX|ZRVG2T_C|SetChipBitsMode|vendTXD");
    return r;
}

// The window ends on the last row at the latest, in any mode.
uint32_t ZRVG2T_C::SetFocusSetting(void* /*handle*/, uint32_t /*x*/, uint32_t y) {
    roixstart = 0;
    roixsize = T_W;
    roiysize = 200;
    roiystart = FocusWindowStart(y, 200, T_H);
    camxbin = camybin = 1;
    camx = T_W;
    camy = T_H;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    return 0;
}

#include "cameras/usb2/ZRVG2H.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb2/AnalogGain.h"
#include "cameras/usb2/SensorReadouts.h"
#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"

namespace {

constexpr uint16_t LINE_REDUCED = 1388, LINE_FULL = 1650;

}  // namespace

ZRVG2H::ZRVG2H() {
    camspeed = 0;
    camtime = 20000;
    camgain = 30;
    bulkinep = 0x82;
    intinlen = 64;
    ccdchipw = 4.8;
    ccdchiph = 3.6;
    ccdpixelw = ccdpixelh = 3.75;
    camred2green = camblue2green = 50;
    cambits = 8;
    chipoutputbits = 8;
    camx = ccdimagew = usb2::SENSOR_W;
    camy = ccdimageh = usb2::SENSOR_H;
    camchannels = 1;
    usbtraffic = 30;
    streammode = 1;
    bayerpattern = 2;
    forcebinupdate = 0;
    flagquit = 1;
    guideportonoff = 1;
    guide16bit = 1;
    IsColor = 1;
}

void ZRVG2H::InitCmos(void* handle) { WriteStartUp(handle); }

uint32_t ZRVG2H::WriteStartUp(void* handle) {
    constexpr uint16_t WRITES[][2] = {{0x302A, 14},     {0x302C, 1},   {0x302E, 3},   {0x3030, 65},    {0x3082, 41},
                                      {0x30B0, 0x1330}, {0x305E, 255}, {0x3012, 32}, {0x3064, 0x1802}};
    uint32_t r = 0;
    for (const auto& w : WRITES) SensorWrite(handle, w[0], w[1], &r);
    return r;
}

// The row time is the sensor's at the clock the PLL gives.
double ZRVG2H::SetPll(void* handle, uint32_t index, uint32_t* result) {
    ZLOG("ZORVEX|ZRVG2H|SetPll|setpll %d", index);
    constexpr uint16_t MULTIPLIERS[] = {42, 65, 57};
    if (index > 2) return 0;
    const uint16_t writes[][2] = {{0x302A, 14},   {0x302C, 1},      {0x302E, 3},      {0x3030, MULTIPLIERS[index]},
                                  {0x3082, 41},   {0x30B0, 0x1330}, {0x305E, 32},     {0x3EE4, 0xD208},
                                  {0x3064, 0x1802}};
    uint32_t r = 0;
    for (const auto& w : writes) SensorWrite(handle, w[0], w[1], &r);
    if (result != nullptr) *result = FirstFailure(*result, r);
    return MULTIPLIERS[index] / 42.0;
}

// A line length that reads 0 four times gives a row time of 0: every
// exposure then goes to the camera as a long one.
ZRVG2BASE::SensorTiming ZRVG2H::ReadTiming(void* handle) {
    const double clock = camspeed == 0 ? 12 : camspeed == 1 ? 24 : 48;
    uint32_t line = I2CTwoRead(handle, usb2::REG16_LINE_LENGTH) & 0xFFFF;
    for (int retry = 0; retry < 3 && line == 0; ++retry) {
        Sleep(1);
        line = I2CTwoRead(handle, usb2::REG16_LINE_LENGTH) & 0xFFFF;
    }
    SensorTiming timing;
    timing.rowsRegister = usb2::REG16_INTEGRATION;
    timing.rowTime = line / (pllmultiplier * clock);
    timing.longest = usb2::MAX_SHORT_ROWS * timing.rowTime;
    ZLOG("ZORVEX|ZRVG2H|SetChipExposeTime|RowTime=%f", timing.rowTime);
    ZLOG("ZORVEX|ZRVG2H|SetChipExposeTime|MaxShortExpTime=%f", timing.longest);
    return timing;
}

uint32_t ZRVG2H::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG2H|SetChipExposeTime|SetChipExposeTime");
    camtime = microseconds;
    uint32_t r = SendLongExposure(handle, 0);
    Sleep(10);
    const SensorTiming timing = ReadTiming(handle);
    const uint32_t whole = WholeMicroseconds(microseconds);
    if (whole > timing.longest) {
        ZLOG("ZORVEX|ZRVG2H|SetChipExposeTime|ExpTime > MaxShortExpTime");
        SensorWrite(handle, usb2::REG16_INTEGRATION, usb2::MAX_SHORT_ROWS, &r);
        return FirstFailure(r, SendLongExposure(handle, static_cast<uint32_t>(whole - timing.longest) / 1000));
    }
    r = FirstFailure(r, SendLongExposure(handle, 0));
    Sleep(1);
    return FirstFailure(r, WriteIntegrationRows(handle, timing, whole));
}

// Out of long-exposure mode while the gain changes.
uint32_t ZRVG2H::SetChipGain(void* handle, double gain) {
    const double kept = camtime;
    camgain = gain;
    uint32_t r = SetChipExposeTime(handle, 1000);
    camgain = gain;
    camtime = kept;
    r = FirstFailure(r, WriteGain(handle, gain));
    Sleep(10);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

// The best analog factor, the rest in the four colour gains.
uint32_t ZRVG2H::WriteGain(void* handle, double gain) {
    const usb2::AnalogFactor f = usb2::BestAnalogFactor(gain * 38.7652 / 100 + 1.0348);
    uint32_t r = 0;
    SensorWrite(handle, 0x30B0, 0x1300 | f.columnBits() << 4, &r);
    SensorWrite(handle, 0x3EE4, f.adcWord(), &r);
    const uint16_t v = f.fine();
    const auto scaled = [v](double balance) {
        const double x = std::isfinite(balance) ? (balance + 50) / 100 * v : 0;
        return static_cast<uint16_t>(static_cast<uint32_t>(std::clamp(x, 0.0, 65535.0)));
    };
    SensorWrite(handle, 0x3058, scaled(camblue2green), &r);
    SensorWrite(handle, 0x305A, scaled(camred2green), &r);
    SensorWrite(handle, 0x305C, v, &r);
    SensorWrite(handle, 0x3056, v, &r);
    return r;
}

uint16_t ZRVG2H::LineLength(bool full) const {
    return static_cast<uint16_t>(50 * usbtraffic + (full ? LINE_FULL : LINE_REDUCED));
}

// The start-up and the PLL put the analog gain back to their own values;
// the PLL and the line move the integration rows. The gain goes out of
// long-exposure mode, as its setter sends it (which re-times the exposure);
// while the camera holds no long exposure, without the pause out of it.
uint32_t ZRVG2H::KeepSettingsInForce(void* handle) {
    if (!ShortExposureHeld()) return SetChipGain(handle, camgain);
    const uint32_t r = WriteGain(handle, camgain);
    return FirstFailure(r, RetimeExposure(handle, ReadTiming(handle)));
}

uint32_t ZRVG2H::SetChipWBRed(void* handle, double value) { return StoreAndRegain(handle, camred2green, value); }

uint32_t ZRVG2H::SetChipWBBlue(void* handle, double value) { return StoreAndRegain(handle, camblue2green, value); }

uint32_t ZRVG2H::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVG2H|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 1000);
    usbtraffic = traffic;
    camtime = kept;
    SensorWrite(handle, usb2::REG16_LINE_LENGTH, LineLength(chipoutputsizex == usb2::SENSOR_W), &r);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

// 16-bit frames are read at speed 1 at most; the exposure is timed at the
// speed sent.
uint32_t ZRVG2H::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2H|SetChipSpeed|SetChipSpeed %d", speed);
    setspeed = speed;
    const uint8_t byte = cambits == 16 ? (speed != 0 ? 1 : 0) : static_cast<uint8_t>(speed);
    const uint32_t r = SendByte(handle, usb2::REQ_SENSOR_SPEED, byte);
    camspeed = byte;
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2H::SetChipBitsMode(void* handle, uint32_t bits) {
    guide16bit = 0;
    cambits = chipoutputbits = 8;
    if (bits == 8) {
        ZLOG("ZORVEX|ZRVG2H|SetChipBitsMode|8bits mode");
    } else if (bits == 16 && (guideportonoff != 1 || streammode == 1)) {
        cambits = 16;
        chipoutputbits = 12;
        ZLOG("ZORVEX|ZRVG2H|SetChipBitsMode|16bits mode");
    } else if (bits == 16) {
        guide16bit = 1;
        ZLOG("ZORVEX|ZRVG2H|SetChipBitsMode|16bits mode, Guide On");
    }
    uint32_t r = SendByte(handle, usb2::REQ_TRANSFER_BITS, cambits == 16 ? 1 : 0);
    if (r != 0) ZLOG("ZORVEX|ZRVG2H|SetChipBitsMode|vendTXD");
    r = FirstFailure(r, SetChipSpeed(handle, setspeed));
    return FirstFailure(r, ReapplyRegion(handle));
}

// The read-out is programmed at once with a fresh start-up; the 1024 x 768
// read-out skips the start-up when it stays in force at the same depth.
uint32_t ZRVG2H::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG2H|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize, ysize);
    if (uint64_t(camxbin) * (uint64_t(x) + xsize) > usb2::SENSOR_W ||
        uint64_t(camybin) * (uint64_t(y) + ysize) > usb2::SENSOR_H) {
        ZLOG("ZORVEX|ZRVG2H|SetChipResolution|x + xsize > ZRVG2H_MAX_WIDTH || y + ysize > ZRVG2H_MAX_HEIGHT");
        return ZRVCAM_FAILED;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG2H|SetChipResolution|the resolution seems like the last time");
        return 0;
    }
    const uint32_t W = camxbin * xsize, H = camybin * ysize, X = x * camxbin, Y = y * camybin;
    const usb2::Readout& r = streammode == 1 ? usb2::ChooseReadout(W, H) : usb2::FULL_READOUT;
    const int32_t mode = r.width == 320 ? 5 : r.width == 640 ? 4 : r.width == 800 ? 3 : r.width == 1024 ? 2 : 1;
    uint32_t written = 0;
    if (mode != 2 || resolutionmode != 2 || cambits != lastcambits) written = WriteStartUp(handle);
    resolutionmode = mode;
    ZLOG("ZORVEX|ZRVG2H|SetChipResolution|real resolution is %dx%d", r.width, r.height);
    pllmultiplier = SetPll(handle, r.pllIndex, &written);
    chipoutputx = std::min(X, r.maxx);
    chipoutputy = std::min(Y, r.maxy);
    roixstart = X - chipoutputx;
    roiystart = Y - chipoutputy;
    SensorWrite(handle, 0x3002, chipoutputy + 4, &written);
    SensorWrite(handle, 0x3004, chipoutputx + 4, &written);
    SensorWrite(handle, 0x3006, chipoutputy + r.yEnd, &written);
    SensorWrite(handle, 0x3008, chipoutputx + r.xEnd, &written);
    SensorWrite(handle, 0x300A, r.frameLength, &written);
    SensorWrite(handle, 0x301A, 0x10DC, &written);
    // With the traffic in force, which the exposure's rows are worked out for.
    SensorWrite(handle, usb2::REG16_LINE_LENGTH, LineLength(mode == 1), &written);
    chipoutputsizex = r.width;
    chipoutputsizey = r.height;
    camx = roixsize = W;
    camy = roiysize = H;
    return FinishResolution(handle, x, y, xsize, ysize, written);
}

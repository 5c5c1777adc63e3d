#include "cameras/usb2/ZRVG2.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"

namespace {

constexpr uint32_t G2_SENSOR_W = 1280, G2_SENSOR_H = 1024;
constexpr uint32_t FULL_LINE = 1312;       // with the dark reference columns
constexpr uint32_t FIRST_IMAGE_COLUMN = 15;
constexpr uint16_t ROWS_WHILE_FILTERED = 200;

}  // namespace

const uint16_t ZRVG2::GAIN_TABLE[GAIN_ENTRIES] = {
    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,   16,   17,   18,   19,   20,   21,   22,
    23,   24,   25,   26,   27,   28,   29,   30,   31,   81,   82,   83,   84,   85,   86,   87,   88,   89,   90,
    91,   92,   93,   94,   95,   1742, 1743, 1744, 1745, 1746, 1747, 1748, 1749, 1750, 1751, 1752, 1753, 1754, 1755,
    1756, 1757, 1758, 1759, 1760, 1761, 1762, 1763, 1764, 1765, 1766, 1767, 1788, 1789, 1790, 1791};

ZRVG2::ZRVG2() {
    bulkinep = 0x82;
    intinlen = 64;
    camtime = 20000;
    camgain = 50;
    cambits = 8;
    ccdchipw = 6.66;
    ccdchiph = 5.32;
    ccdpixelw = ccdpixelh = 5.2;
    camx = ccdimagew = G2_SENSOR_W;
    camy = ccdimageh = G2_SENSOR_H;
    camchannels = 1;
    usbtraffic = 30;
    camspeed = 0;
    flagquit = 1;
    streammode = 1;
    forcebinupdate = 0;
    guideportonoff = 1;
    guide16bit = 0;
    rownoiseon = 0;
    lastrownoiseon = 0;
    IsColor = 0;
}

uint32_t ZRVG2::GainIndex(double gain) {
    const double index = std::isfinite(gain) ? gain / 100 * (GAIN_ENTRIES - 1) : 0;
    return static_cast<uint32_t>(std::clamp(index, 0.0, double(GAIN_ENTRIES - 1)));
}

uint32_t ZRVG2::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVG2|SetChipGain|ZRVG2 SetChipGain %f", gain);
    camgain = gain;
    isgainupdate = 1;
    return I2CTwoWrite(handle, usb2::REG8_GAIN, GAIN_TABLE[GainIndex(gain)]);
}

ZRVG2BASE::SensorTiming ZRVG2::ReadTiming(void* handle) {
    const double p = 1.0 / (camspeed == 2 ? 48 : camspeed == 1 ? 24 : 12);
    const double w1 = I2CTwoRead(handle, usb2::REG8_WIDTH);
    const double hb = I2CTwoRead(handle, usb2::REG8_BLANKING);
    I2CTwoRead(handle, usb2::REG8_INTEGRATION);
    const double sd = I2CTwoRead(handle, usb2::REG8_SHUTTER_DELAY);
    SensorTiming timing;
    timing.rowsRegister = usb2::REG8_INTEGRATION;
    timing.rowTime = ((hb - 17) + 242 + (w1 + 1)) * p;
    timing.overhead = 180 * p + 4 * sd * p;
    timing.longest = usb2::MAX_SENSOR_ROWS * timing.rowTime - timing.overhead;
    return timing;
}

// The sensor times up to 15000 rows; the camera holds the frame open for
// the rest, which it is told in whole milliseconds.
uint32_t ZRVG2::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG2|SetChipExposeTime|ZRVG2 SetChipExposeTime %f", microseconds);
    camtime = microseconds;
    isexposureupdate = 1;
    const SensorTiming timing = ReadTiming(handle);
    const uint32_t whole = WholeMicroseconds(microseconds);
    if (whole > timing.longest) {
        const uint32_t r = I2CTwoWrite(handle, usb2::REG8_INTEGRATION, usb2::MAX_SENSOR_ROWS);
        return FirstFailure(r, SendLongExposure(handle, static_cast<uint32_t>(whole - timing.longest) / 1000));
    }
    const uint32_t r = SendLongExposure(handle, 0);
    Sleep(10);
    return FirstFailure(r, WriteIntegrationRows(handle, timing, whole));
}

// The line's width and the filtered read-out's rows set aside move the
// integration rows.
uint32_t ZRVG2::KeepSettingsInForce(void* handle) {
    return ShortExposureHeld() ? RetimeExposure(handle, ReadTiming(handle)) : SetChipExposeTime(handle, camtime);
}

uint32_t ZRVG2::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    ZLOG("ZORVEX|ZRVG2|SetChipUSBTraffic|ZRVG2 SetChipUSBTraffic %d", traffic);
    isusbtrafficupdate = 1;
    usbtraffic = traffic;
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 1000);  // out of long-exposure mode while the line changes
    camtime = kept;
    r = FirstFailure(r, I2CTwoWrite(handle, usb2::REG8_BLANKING, static_cast<uint16_t>(50 * traffic + 9)));
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

// Single frames are read at speed 0.
uint32_t ZRVG2::SetChipSpeed(void* handle, uint32_t speed) {
    ZLOG("ZORVEX|ZRVG2|SetChipSpeed|ZRVG2 SetChipSpeed %d", speed);
    isspeedupdate = 1;
    setspeed = speed;
    const uint8_t byte = streammode == 1 ? static_cast<uint8_t>(speed) : 0;
    camspeed = byte;
    const uint32_t r = SendByte(handle, usb2::REQ_SENSOR_SPEED, byte);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

uint32_t ZRVG2::SetChipBitsMode(void* handle, uint32_t bits) {
    ZLOG("ZORVEX|ZRVG2|SetChipBitsMode|ZRVG2 SetChipBitsMode %d", bits);
    isbitsupdate = 1;
    cambits = 8;
    uint32_t r = SendByte(handle, usb2::REQ_TRANSFER_BITS, 0);
    r = FirstFailure(r, ReapplyRegion(handle));
    return FirstFailure(r, ReSetParams2cam(handle));
}

uint32_t ZRVG2::DeChipRowNoise(void* /*handle*/, uint32_t on) {
    ZLOG("ZORVEX|ZRVG2|DeChipRowNoise|ZRVG2 DeChipRowNoise %d", on);
    rownoiseon = on == 1 ? 1 : 0;
    return 0;
}

uint32_t ZRVG2::SetFocusSetting(void* /*handle*/, uint32_t /*x*/, uint32_t /*y*/) { return 0; }

uint32_t ZRVG2::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    if (uint64_t(camxbin) * (uint64_t(x) + xsize) > G2_SENSOR_W ||
        uint64_t(camybin) * (uint64_t(y) + ysize) > G2_SENSOR_H) {
        ZLOG("ZORVEX|ZRVG2|SetChipResolution|(x + xsize) * camxbin > ZRVG2_MAX_WIDTH || (y + ysize) * camybin > "
             "ZRVG2_MAX_HEIGHT");
        return ZRVCAM_FAILED;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && lastcambits == cambits &&
        camxbin == lastcamxbin && camybin == lastcamybin && lastrownoiseon == rownoiseon) {
        ZLOG("ZORVEX|ZRVG2|SetChipResolution|the resolution params seems like the last time");
        return 0;
    }
    ZLOG("ZORVEX|ZRVG2|SetChipResolution|SetChipResolution x=%d,y=%d,xsize=%d,ysize=%d\n", x, y, xsize, ysize);
    isresolutionupdate = 1;
    const uint32_t X = x * camxbin, Y = y * camybin, W = xsize * camxbin, H = ysize * camybin;
    chipoutputy = Y;
    chipoutputsizey = H;
    uint32_t r = 0;
    const auto write = [&](uint16_t reg, uint32_t value) { SensorWrite(handle, reg, value, &r); };
    write(usb2::REG8_ROW, Y + 8);
    if (rownoiseon != 0) {
        chipoutputx = 0;
        chipoutputsizex = FULL_LINE;
        write(usb2::REG8_INTEGRATION, ROWS_WHILE_FILTERED);
        write(usb2::REG8_COLUMN, 0);
        write(usb2::REG8_HEIGHT, H - 1);
        write(usb2::REG8_WIDTH, FULL_LINE - 1);
        roixstart = X + FIRST_IMAGE_COLUMN;
    } else {
        chipoutputx = X;
        chipoutputsizex = W;
        write(usb2::REG8_COLUMN, X + 16);
        write(usb2::REG8_HEIGHT, H - 1);
        write(usb2::REG8_WIDTH, W - 1);
        roixstart = 0;
    }
    roiystart = 0;
    write(usb2::REG8_ROW_MODE, 0);
    write(usb2::REG8_COLUMN_MODE, 0);
    camx = roixsize = W;
    camy = roiysize = H;
    lastrownoiseon = rownoiseon;
    return FinishResolution(handle, x, y, xsize, ysize, r);
}

// The shared exposure arithmetic, colour gain registers and traffic of the
// 2592 x 1944 and 2048 x 1536 cameras.
#include "cameras/usb2/ZRVG2P.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb2/SensorRegisters.h"
#include "cameras/usb2/Usb2Requests.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_VBLANK = 6;
constexpr uint16_t REG_GREEN1 = 43, REG_BLUE = 44, REG_RED = 45, REG_GREEN2 = 46;

// Minimum horizontal blanking by column bin (rows) and row bin (columns).
constexpr uint32_t HB_MIN[3][3] = {{450, 796, 1488}, {430, 776, 1468}, {420, 766, 1458}};

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

uint32_t ZRVG2PBASE::MinimumBlanking(uint32_t columnBin, uint32_t rowBin) {
    return HB_MIN[std::min(columnBin, 2u)][std::min(rowBin, 2u)];
}

uint32_t ZRVG2PBASE::SetChipExposeTime(void* handle, double microseconds) { return ExposeSensor(handle, microseconds); }

ZRVG2BASE::SensorTiming ZRVG2PBASE::ReadTiming(void* handle) {
    const double p = 1.0 / (camspeed == 2 ? 48 : camspeed == 1 ? 24 : 12);
    const uint32_t w1 = I2CTwoRead(handle, usb2::REG8_WIDTH) & 0xFFFF;
    const uint32_t hb = I2CTwoRead(handle, usb2::REG8_BLANKING) & 0xFFFF;
    I2CTwoRead(handle, 8);
    I2CTwoRead(handle, usb2::REG8_INTEGRATION);
    const uint32_t sd = I2CTwoRead(handle, usb2::REG8_SHUTTER_DELAY) & 0xFFFF;
    const uint32_t r34 = I2CTwoRead(handle, usb2::REG8_ROW_MODE) & 0xFFFF;
    const uint32_t r35 = I2CTwoRead(handle, usb2::REG8_COLUMN_MODE) & 0xFFFF;
    const uint32_t rb = (r34 >> 4) & 3, cb = (r35 >> 4) & 3, cs = r35 & 7;
    const uint32_t width = (w1 + 1) / (cs + 1);
    const uint32_t blanking = std::max<uint32_t>((hb + 1) & 0xFFFF, MinimumBlanking(cb, rb));
    SensorTiming timing;
    timing.rowsRegister = usb2::REG8_INTEGRATION;
    timing.rowTime = 2 * p * (width / 2 + blanking);
    timing.overhead = 2 * p * ((sd + 208 * rb + 212) & 0xFFFF);
    timing.longest = usb2::MAX_SENSOR_ROWS * timing.rowTime - timing.overhead;
    return timing;
}

// A long exposure goes to the camera whole, in milliseconds.
uint32_t ZRVG2PBASE::ExposeSensor(void* handle, double microseconds) {
    camtime = microseconds;
    isexposureupdate = 1;
    const SensorTiming timing = ReadTiming(handle);
    const uint32_t whole = WholeMicroseconds(microseconds);
    if (whole > timing.longest) {
        const uint32_t r = I2CTwoWrite(handle, usb2::REG8_INTEGRATION, usb2::MAX_SENSOR_ROWS);
        return FirstFailure(r, SendLongExposure(handle, whole / 1000));
    }
    const uint32_t r = SendLongExposure(handle, 0);
    Sleep(100);
    return FirstFailure(r, WriteIntegrationRows(handle, timing, whole));
}

// The window's width moves the integration rows.
uint32_t ZRVG2PBASE::KeepSettingsInForce(void* handle) {
    return ShortExposureHeld() ? RetimeExposure(handle, ReadTiming(handle)) : SetChipExposeTime(handle, camtime);
}

// The high byte carries a digital factor in eighths, the low byte the analog
// gain with bit 6 doubling it.
ZRVG2PBASE::ColourGains ZRVG2PBASE::GainRegisters(double gain, double red, double blue) {
    const double g = std::clamp(finiteOrZero(gain), 0.0, 1000.0) * 1.26;
    red = std::clamp(finiteOrZero(red), -100.0, 100.0);
    blue = std::clamp(finiteOrZero(blue), -100.0, 100.0);
    const auto u16 = [](double v) { return static_cast<uint16_t>(static_cast<int64_t>(v)); };
    const auto factor = [](double f) { return 256 * std::trunc(-8 * (2.25 * f - 1)); };
    if (g <= 17.71875) {
        const double n = std::trunc(g * 8 / 2.25);
        return {u16(0x0A00 + n), u16(n - factor(red)), u16(n - factor(blue))};
    }
    if (g <= 26.4375) {
        const double n = std::trunc(g * 4 / 2.25);
        return {u16(0x0A40 + n), u16(n - factor(red) + 0x40), u16(n - factor(blue) + 0x40)};
    }
    const double n = 256 * std::trunc((4 * g / 31 - 1) * 8) + 0x40;
    return {u16(n + 0x1F), u16(n - std::trunc(-31 * red)), u16(n - std::trunc(-31 * blue))};
}

uint32_t ZRVG2PBASE::SetGainRegisters(void* handle, double gain, double red, double blue) {
    camgain = gain;
    const ColourGains c = GainRegisters(gain, red, blue);
    uint32_t r = 0;
    SensorWrite(handle, REG_GREEN1, c.green, &r);
    SensorWrite(handle, REG_GREEN2, c.green, &r);
    SensorWrite(handle, REG_RED, c.red, &r);
    SensorWrite(handle, REG_BLUE, c.blue, &r);
    return r;
}

uint32_t ZRVG2PBASE::ColourGain(void* handle, double gain, double red, double blue) {
    isgainupdate = 1;
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 1);
    r = FirstFailure(r, SetGainRegisters(handle, gain, red, blue));
    return FirstFailure(r, SetChipExposeTime(handle, kept));
}

uint32_t ZRVG2PBASE::SetTraffic(void* handle, uint32_t traffic) {
    usbtraffic = traffic;
    const double kept = camtime;
    uint32_t r = SetChipExposeTime(handle, 1000);
    camtime = kept;
    SensorWrite(handle, usb2::REG8_BLANKING, traffic * 70 + 409, &r);
    SensorWrite(handle, REG_VBLANK, 25, &r);
    return FirstFailure(r, SetChipExposeTime(handle, camtime));
}

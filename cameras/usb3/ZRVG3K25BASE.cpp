#include "cameras/usb3/ZRVG3K25BASE.h"

#include <algorithm>

#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_AMPLIFIER = 0x305D;
constexpr uint16_t REG_BLACK_LEVEL = 0x300A;
constexpr uint16_t REG_CONVERSION = 0x3009;
constexpr uint8_t HIGH_CONVERSION = 0x10;
constexpr uint16_t REG_GAIN = 0x3014;

// Microseconds per sensor clock.
constexpr double T = 0.00625;
constexpr int32_t SHS_MAX = 0x1FFFF;
constexpr int32_t HMAX_MAX = 0xFFFF;
constexpr double GAIN_MAX = 72;  // the gain table ends here
constexpr int32_t HIGH_CONVERSION_ABOVE = 72;

const ControlTable& k25Ranges() {
    static const ControlTable table({},
                                    SensorRanges({{CONTROL_GAIN, 0, 72, 1},
                                                  {CONTROL_OFFSET, 0, 511, 1},
                                                  {CONTROL_USBTRAFFIC, 0, 60, 1}},
                                                 CoolerRanges::PowerAndWheel),
                                    {}, "", "ZORVEX|ZRVG3K25BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// In 16-bit mode the camera sends 12 significant bits per sample.
constexpr uint32_t WIDE_SAMPLE_BITS = 12;

// The amplifier register is cleared first and the amplifier switch points
// at it; released at the shutter's top register.
constexpr SensorTimingLayout TIMING = {
    0, {0x3018, 3, 0xFFFFF}, {0x301B, 2, 0xFFFF}, {0x3020, 3, 0x1FFFF}, 0x3022, REG_AMPLIFIER};

// The shortest line of the long exposure.
int32_t longLineMin(bool superspeed, uint32_t bits) {
    if (bits == 8) return superspeed ? 1125 : 4900;
    return superspeed ? 2250 : 9400;
}

}  // namespace

ZRVG3K25BASE::ZRVG3K25BASE()
    : ZRVG3SENSORBASE({"ZRVG3K25BASE", WIDE_SAMPLE_BITS, &k25Ranges(), &TIMING, "12bits mode"}) {
    SetSensorData({1280, 960, 3.75, 4.8, 3.6, 8, 1, 30, 1, 30.0});
    chipoutputbits = 8;
    camampv = 1.0;
}

// The sensor exposes (VMAX - SHS - 1) lines of HMAX clocks. The firmware is
// told the frame length whenever the frame is stretched; beyond the frame
// counter the line grows instead.
uint32_t ZRVG3K25BASE::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG3K25BASE|SetChipExposeTime|SetChipExposeTime");
    camtime = microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K25BASE|SetChipExposeTime|SetChipExposureTime=%f", microseconds);
    HoldSensorTiming(handle);

    int32_t hmax = static_cast<int32_t>(hmax_ref + usbtraffic * (is_superspeed == 1 ? 80 : 800));
    sensortiming::Frame f = sensortiming::FitExposure(camtime / T / hmax, static_cast<int32_t>(vmax_ref), SHS_MAX, 1);
    if (f.stretched) {
        // The firmware learns the uncapped frame length of a stretched frame.
        SendLongExposureBlock(handle, static_cast<uint32_t>(f.vmax), REG_AMPLIFIER);
    }
    if (f.vmax > sensortiming::VMAX_MAX) {
        const sensortiming::Line line =
            sensortiming::StretchLine(camtime, T, longLineMin(is_superspeed == 1, cambits));
        f = {sensortiming::VMAX_MAX, line.shs, true};
        hmax = std::min(line.hmax, HMAX_MAX);
        ZLOG("ZORVEX|ZRVG3K25BASE|SetChipExposeTime| Test location ***************************");
    }
    WriteSensorTiming(handle, f.vmax, hmax, f.shs);
    WriteSensorRegs(handle, 0, REG_BLACK_LEVEL, static_cast<uint32_t>(usb3shared::Truncate(camoffset)) & 0x1FF, 2);
    // Ten register steps a gain step from a 73-entry table; a gain past its
    // end reads the last entry (the stored gain keeps the caller's value).
    const int32_t G = 10 * (usb3shared::Truncate(std::min(std::max(camgain, 0.0), GAIN_MAX)) & 0xFF);
    WriteSensorReg(handle, 0, REG_CONVERSION, G > HIGH_CONVERSION_ABOVE ? HIGH_CONVERSION : 0);
    WriteSensorRegs(handle, 0, REG_GAIN, static_cast<uint32_t>(G) & 0x3FF, 2);
    ReleaseSensorTiming(handle);
    return 0;
}

uint32_t ZRVG3K25BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    ZRVG3SENSORBASE::SetChipBitsMode(handle, bits);
    return ReSetParams2cam(handle);
}

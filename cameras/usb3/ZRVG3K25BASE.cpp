#include "cameras/usb3/ZRVG3K25BASE.h"

#include <algorithm>

#include "cameras/usb3/K25Sensor.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_AMPLIFIER = 0x305D;

// Microseconds per sensor clock.
constexpr double K25_T = k25sensor::CLOCK_US;
constexpr int32_t K25_SHS_MAX = 0x1FFFF;
constexpr int32_t K25_HMAX_MAX = sensortiming::HMAX_MAX;

const ControlTable& k25Ranges() {
    static const ControlTable table({},
                                    SensorRanges({{CONTROL_GAIN, 0, 72, 1},
                                                  {CONTROL_OFFSET, 0, 511, 1},
                                                  {CONTROL_EXPOSETIME, 1, k25sensor::LONGEST_EXPOSURE_US, 1},
                                                  {CONTROL_USBTRAFFIC, 0, 60, 1}},
                                                 CoolerRanges::PowerAndWheel),
                                    {}, "", "ZORVEX|ZRVG3K25BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// The amplifier register is cleared first and the amplifier switch points
// at it; released at the shutter's top register.
constexpr SensorTimingLayout K25_TIMING = {
    0, {0x3018, 3, 0xFFFFF}, {0x301B, 2, 0xFFFF}, {0x3020, 3, 0x1FFFF}, 0x3022, REG_AMPLIFIER};

}  // namespace

ZRVG3K25BASE::ZRVG3K25BASE()
    : ZRVG3SENSORBASE({"ZRVG3K25BASE", k25sensor::WIDE_SAMPLE_BITS, &k25Ranges(), &K25_TIMING, "12bits mode"}) {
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
    sensortiming::Frame f =
        sensortiming::FitExposure(camtime / K25_T / hmax, static_cast<int32_t>(vmax_ref), K25_SHS_MAX, 1);
    if (f.stretched) {
        // The firmware learns the uncapped frame length of a stretched frame.
        SendLongExposureBlock(handle, static_cast<uint32_t>(f.vmax), REG_AMPLIFIER);
    }
    if (f.vmax > sensortiming::VMAX_MAX) {
        const sensortiming::Line line =
            sensortiming::StretchLine(camtime, K25_T, k25sensor::LongLineMin(is_superspeed == 1, cambits));
        f = {sensortiming::VMAX_MAX, line.shs, true};
        hmax = std::min(line.hmax, K25_HMAX_MAX);
        ZLOG("ZORVEX|ZRVG3K25BASE|SetChipExposeTime| Test location ***************************");
    }
    WriteSensorTiming(handle, f.vmax, hmax, f.shs);
    k25sensor::WriteBlackLevelAndGain(*this, handle);
    ReleaseSensorTiming(handle);
    return 0;
}

uint32_t ZRVG3K25BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    ZRVG3SENSORBASE::SetChipBitsMode(handle, bits);
    return ReSetParams2cam(handle);
}

uint32_t ZRVG3K25BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return k25sensor::SetResolution(*this, handle, "ZRVG3K25BASE", x, y, xsize, ysize, hmax_ref, vmax_ref);
}

#include "cameras/usb3/ZRVG3K11BASE.h"

#include <algorithm>
#include <cmath>

#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint16_t K11_REG_BLACK_LEVEL = 0x300A;
constexpr uint16_t K11_REG_GAIN = 0x3014;

// Microseconds per sensor clock (the double 0x3F8479F2ABB35FB5).
constexpr double K11_T = 0.009998222222222223;
constexpr int32_t K11_SHS_MAX = 0xFFFF;
constexpr int32_t K11_HMAX_MAX = sensortiming::HMAX_MAX;
constexpr double K11_LONGEST_EXPOSURE_US = sensortiming::LongestStretchedExposureUs(K11_T);
constexpr double K11_GAIN_MAX = 48;  // the gain table ends here

const ControlTable& k11Ranges() {
    static const ControlTable table({},
                                    SensorRanges({{CONTROL_GAIN, 0, 48, 1},
                                                  {CONTROL_OFFSET, 0, 511, 1},
                                                  {CONTROL_EXPOSETIME, 1, K11_LONGEST_EXPOSURE_US, 1},
                                                  {CONTROL_USBTRAFFIC, 0, 30, 1}},
                                                 CoolerRanges::Cooler),
                                    {}, "", "ZORVEX|ZRVG3K11BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// In 16-bit mode the camera sends 12 significant bits per sample.
constexpr uint32_t K11_WIDE_SAMPLE_BITS = 12;

// The timing mode register 0x305E goes first; released at the shutter's top register.
constexpr SensorTimingLayout K11_TIMING = {
    0, {0x3018, 3, 0xFFFFF}, {0x301B, 2, 0xFFFF}, {0x3020, 3, 0x1FFFF}, 0x3022, 0, 0x305E, 0x20};

}  // namespace

ZRVG3K11BASE::ZRVG3K11BASE()
    : ZRVG3SENSORBASE({"ZRVG3K11BASE", K11_WIDE_SAMPLE_BITS, &k11Ranges(), &K11_TIMING, "12bits mode"}) {
    SetSensorData({1920, 1200, 3.75, 15.0, 12.5, 16, 4, 30, 1, 30.0});
}

// The sensor exposes (VMAX - SHS) lines of HMAX clocks; beyond the frame
// counter the line grows so that 0xFFFFF lines last the exposure.
uint32_t ZRVG3K11BASE::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipExposeTime|SetChipExposeTime");
    camtime = microseconds;
    isexposureupdate = 1;
    HoldSensorTiming(handle);

    int32_t hmax = static_cast<int32_t>(hmax_ref + usbtraffic * (is_superspeed == 1 ? 80 : 800));
    sensortiming::Frame f =
        sensortiming::FitExposure(camtime / K11_T / hmax, static_cast<int32_t>(vmax_ref), K11_SHS_MAX);
    if (f.vmax > sensortiming::VMAX_MAX) {
        const sensortiming::Line line =
            sensortiming::StretchLine(camtime, K11_T, static_cast<int32_t>(hmax_ref & 0xFFFF));
        f = {sensortiming::VMAX_MAX, line.shs, true};
        hmax = std::min(line.hmax, K11_HMAX_MAX);
        SendLongExposureMode(handle, sensortiming::VMAX_MAX);
    }
    WriteSensorTiming(handle, f.vmax, hmax, f.shs);
    ZLOG("ZORVEX|ZRVG3K11BASE|SetChipExposeTime|exptime %f", double(f.vmax - f.shs) * hmax * K11_T);
    WriteSensorRegs(handle, 0, K11_REG_BLACK_LEVEL, static_cast<uint32_t>(usb3shared::Truncate(camoffset)) & 0x1FF, 2);
    // Gain steps of 10/3 from a 49-entry table; a gain past its end reads
    // the last entry (the stored gain keeps the caller's value).
    const int32_t g = usb3shared::Truncate(std::min(std::max(camgain, 0.0), K11_GAIN_MAX)) & 0xFF;
    WriteSensorReg(handle, 0, K11_REG_GAIN, static_cast<uint8_t>(std::lround(10.0 * g / 3)));
    ReleaseSensorTiming(handle);
    return 0;
}

#include "cameras/usb3/ZRVG3K80BASE.h"

#include <algorithm>

#include "cameras/usb3/K80Sensor.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorTiming.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr uint16_t REG_LONG_COUNT = 0x3041;
constexpr uint16_t K80_REG_BLACK_LEVEL = 0x3015;

// Microseconds per sensor clock (1/55).
constexpr double K80_T = 0.01818181818181818;
constexpr int32_t K80_SHS_MAX = 0xFFFFFF;
constexpr double LONG_FRAME_US = 5000000;
constexpr int32_t LONG_COUNT_MAX = 0xFFFF;

const ControlTable& k80Controls() {
    using O = ControlTable::Offer;
    static const ControlTable table(SensorOffers(ColourControls::ColourModels, {{CONTROL_LPMODE, O::All}}),
                                    SensorRanges(
                                        {
                                            {CONTROL_GAIN, 0, 51, 1},
                                            {CONTROL_OFFSET, 0, 1023, 1},
                                            {CONTROL_USBTRAFFIC, 0, 60, 1},
                                            {CONTROL_LPMODE, 0, 1, 1},
                                        },
                                        CoolerRanges::Power),
                                    {{4007}, {}}, "ZORVEX|ZRVG3K80C|IsChipHasFunction|IsChipHasFunction",
                                    "ZORVEX|ZRVG3K80BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

// Released at the long-exposure count's top register.
constexpr SensorTimingLayout K80_TIMING = {
    0, {0x302C, 3, 0xFFFFFF}, {0x302F, 2, 0xFFFF}, {0x3034, 3, 0xFFFFFF}, REG_LONG_COUNT + 1};

}  // namespace

ZRVG3K80BASE::ZRVG3K80BASE()
    : ZRVG3SENSORBASE({"ZRVG3K80BASE", k80sensor::WIDE_SAMPLE_BITS, &k80Controls(), &K80_TIMING}) {
    SetSensorData({3056, 2048, 2.4, 9.993, 8.431, 16, 1, 50, 0, 30.0});
    lpmode = 0;
    ZLOG("ZORVEX|ZRVG3K80BASE|ZRVG3K80BASE|ZRVG3K80BASE");
}

// The sensor exposes (VMAX - SHS) lines of HMAX clocks. An exposure that
// does not fit one frame stretches the frame; beyond the frame counter the
// firmware repeats 5-second frames `count` + 1 times.
uint32_t ZRVG3K80BASE::SetChipExposeTime(void* handle, double microseconds) {
    camtime = microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K80BASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    HoldSensorTiming(handle);

    const int32_t hmax = static_cast<int32_t>(16 * (5 * usbtraffic + (is_superspeed == 1 ? 0 : 50)) + hmax_ref);
    const double lines = camtime / K80_T / hmax;
    const int32_t vmaxRef = static_cast<int32_t>(vmax_ref);
    sensortiming::Frame f = sensortiming::FitExposure(lines, vmaxRef, K80_SHS_MAX);
    int32_t count = 0;
    if (f.vmax > sensortiming::VMAX_MAX) {
        f.vmax =
            std::min(std::max(usb3shared::Truncate(LONG_FRAME_US / K80_T / hmax), vmaxRef), sensortiming::VMAX_MAX);
        f.shs = 0;
        count = std::min(usb3shared::Truncate(camtime / LONG_FRAME_US - 1), LONG_COUNT_MAX);
        SendLongExposureMode(handle, static_cast<uint32_t>(f.vmax));
    }
    WriteSensorTiming(handle, f.vmax, hmax, f.shs);
    WriteSensorRegs(handle, 0, REG_LONG_COUNT, static_cast<uint32_t>(count), 2);
    WriteBlackLevelAndGain(handle);
    ReleaseSensorTiming(handle);
    return 0;
}

// The black level counts in 12-bit steps at 16 bits.
void ZRVG3K80BASE::WriteBlackLevelAndGain(void* handle) {
    const double level = cambits == 8 ? camoffset : camoffset / 1023 * 4095;
    WriteSensorRegs(handle, 0, K80_REG_BLACK_LEVEL, static_cast<uint32_t>(usb3shared::Truncate(level)), 2);
    k80sensor::WriteGain(*this, handle);
}

uint32_t ZRVG3K80BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return k80sensor::SetResolution(*this, handle, "ZRVG3K80BASE", x, y, xsize, ysize, hmax_ref, vmax_ref);
}

#include "cameras/usb3/ZRVG3K25COOLBASE.h"

#include <algorithm>
#include <array>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/K25Sensor.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"

namespace {

constexpr const char* K25COOL_NAME = "ZRVG3K25COOLBASE";

constexpr uint16_t SENSOR_VMAX = 0x3018;
constexpr uint16_t SENSOR_HMAX = 0x301B;
constexpr uint16_t K25COOL_SENSOR_SHS = 0x3020;
constexpr uint16_t LONG_EXPOSURE_VALUE = 1;
constexpr uint16_t LONG_EXPOSURE_INDEX = 11;

constexpr double CLOCK_US = k25sensor::CLOCK_US;
constexpr double SHORTEST_US = 40;
constexpr double LONG_FROM_US = 1000000;
constexpr uint32_t LONG_LINE_EXTRA = 2400;
constexpr int64_t K25COOL_SHS_MAX = 0x1FFFF;
constexpr uint32_t K25COOL_VMAX_MAX = 0xFFFFF;
constexpr uint32_t K25COOL_HMAX_MAX = sensortiming::HMAX_MAX;
// What the live timing writes to 43/44 (WriteLiveFrameTiming), and so what
// the starts write there too: a start and an exposure change never disagree.
constexpr uint32_t LIVE_REGS_43_44 = 8000;

const ControlTable& k25CoolControls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        {{CONTROL_BRIGHTNESS, O::All}, {CONTROL_WBRED, O::All},       {CONTROL_WBBLUE, O::All},
         {CONTROL_WBGREEN, O::All},    {CONTROL_CONTRAST, O::All},    {CONTROL_GAMMA, O::All},
         {CONTROL_GAIN, O::All},       {CONTROL_OFFSET, O::All},      {CONTROL_EXPOSETIME, O::All},
         {CONTROL_BITSMODE, O::All},   {CONTROL_USBTRAFFIC, O::All},  {CONTROL_COOLTEMP, O::All},
         {CONTROL_COOLPWM, O::All},    {CONTROL_COOLPWMSET, O::All},  {CONTROL_CFWORDER, O::All},
         {CONTROL_COOLER, O::All},     {CONTROL_ST4PORT, O::All},     {CAM_BIN1X1MODE, O::All},
         {CAM_BIN2X2MODE, O::All},     {CAM_BITS8, O::All},           {CAM_BITS16, O::All},
         {CONTROL_AMPV, O::All},       {CONTROL_CFWSLOTSNUM, O::All}, {CONTROL_DDR, O::All},
         {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All},       {CAM_ISCOLOR, O::All},
         {CAM_BAYERTYPE, O::Bayer}},
        SensorRanges({{CONTROL_GAIN, 0, 72, 1},
                      {CONTROL_OFFSET, 0, 511, 1},
                      {CONTROL_EXPOSETIME, SHORTEST_US, k25sensor::LONGEST_EXPOSURE_US, 1},
                      {CONTROL_SPEED, 0, 1, 1},
                      {CONTROL_DDR, 0, 1, 1},
                      {CONTROL_USBTRAFFIC, 0, 60, 1}},
                     CoolerRanges::PowerAndWheel),
        {}, "ZORVEX|ZRVK25C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K25COOLBASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K25COOLBASE::ZRVG3K25COOLBASE() {
    sensorops::ApplySensorData(*this, {1280, 960, 3.75, 10.78, 9.5, 8, 1, 30, 1, 30.0});
    chipoutputbits = 8;
    camddr = 1;
    fpgareg4344 = LIVE_REGS_43_44;
}

uint32_t ZRVG3K25COOLBASE::IsChipHasFunction(uint32_t controlId) {
    return k25CoolControls().Availability(*this, controlId);
}

uint32_t ZRVG3K25COOLBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return k25CoolControls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3K25COOLBASE::SetChipOffset(void* handle, double offset) {
    return sensorops::StoreOffset(*this, handle, K25COOL_NAME, offset);
}

uint32_t ZRVG3K25COOLBASE::SetChipGain(void* handle, double gain) {
    return sensorops::StoreGain(*this, handle, K25COOL_NAME, gain);
}

// The line base belongs to the exposure here: the window leaves it alone.
uint32_t ZRVG3K25COOLBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    uint32_t windowLineBase = hmax_ref;
    return k25sensor::SetResolution(*this, handle, K25COOL_NAME, x, y, xsize, ysize, windowLineBase, vmax_ref);
}

uint32_t ZRVG3K25COOLBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    const bool wide = sensorops::SelectDepth(*this, K25COOL_NAME, bits, k25sensor::WIDE_SAMPLE_BITS, "12bits mode");
    sensorops::SendDepthFlag(*this, handle, K25COOL_NAME, wide);
    ReapplyRegion(handle);
    return ReSetParams2cam(handle);
}

uint32_t ZRVG3K25COOLBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    return sensorops::FocusSetting(*this, K25COOL_NAME, x, y);
}

// The sensor exposes (VMAX - SHS) lines of HMAX counts; a longer exposure
// stretches the frame, and past the 20-bit frame counter the line.
ZRVG3K25COOLBASE::Timing ZRVG3K25COOLBASE::ComputeTiming(void* handle) {
    const bool superspeed = is_superspeed == 1;
    const bool narrow = cambits == 8;
    hmax_ref = superspeed ? (narrow ? 1045 : 4820) : (narrow ? 5370 : 12520);
    Timing t{hmax_ref + usbtraffic * (superspeed ? 80 : 800), vmax_ref, 0};
    if (camtime >= LONG_FROM_US) t.hmax += LONG_LINE_EXTRA;
    const double lines = camtime / clockperiod / t.hmax;
    const int32_t first = usb3shared::Truncate(vmax_ref - lines);
    if (first >= 0 && first <= K25COOL_SHS_MAX) {
        t.shs = first;
        return t;
    }
    const int32_t stretched = usb3shared::Truncate(lines);
    t.vmax = static_cast<uint32_t>(std::max(stretched, 0));
    if (t.vmax < vmax_ref) {
        t.vmax = vmax_ref;
        t.shs = std::max(first, 0);
    }
    if (t.vmax <= K25COOL_VMAX_MAX) return t;
    t.vmax = K25COOL_VMAX_MAX;
    t.hmax = static_cast<uint32_t>(std::max(usb3shared::Truncate(camtime / sensortiming::LONG_LINES / clockperiod), 0));
    const uint32_t shortest = static_cast<uint32_t>(k25sensor::LongLineMin(superspeed, cambits));
    if (t.hmax < shortest) {
        t.hmax = shortest;
        t.shs = std::max(usb3shared::Truncate(t.vmax - camtime / clockperiod / shortest), 0);
    }
    t.hmax = std::min(t.hmax, K25COOL_HMAX_MAX);
    std::array<uint8_t, 8> block = usb3shared::LongExposureBlock(t.vmax);
    vendTXD_Ex(handle, REQ_LONG_EXPOSURE, LONG_EXPOSURE_VALUE, LONG_EXPOSURE_INDEX, block.data(),
               static_cast<uint16_t>(block.size()));
    uint8_t amplifier = camampv == 0.0 || camampv == 1.0 ? 1 : 0;
    vendTXD_Ex(handle, REQ_AMPLIFIER, LONG_EXPOSURE_VALUE, LONG_EXPOSURE_INDEX, &amplifier, 1);
    return t;
}

uint32_t ZRVG3K25COOLBASE::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG3K25COOLBASE|SetChipExposeTime|SetChipExposeTime");
    camtime = microseconds < SHORTEST_US ? SHORTEST_US : microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K25COOLBASE|SetChipExposeTime|SetChipExposureTime=%f", microseconds);
    WriteFPGAReg(handle, REG_DDR, static_cast<uint8_t>(camddr));
    clockperiod = CLOCK_US;
    WriteFPGAReg(handle, REG_CLOCK, 1);

    const Timing t = ComputeTiming(handle);
    hmax = t.hmax;
    vmax = t.vmax;
    ZLOG("ZORVEX|ZRVG3K25COOLBASE|SetChipExposeTime|hmax %x vmax %x shs %x", hmax, vmax, t.shs);
    ZLOG("ZORVEX|ZRVG3K25COOLBASE|SetChipExposeTime|hmax=%x,vmax=%x,shs=%x", hmax, vmax, t.shs);
    if (streammode == 1) WriteLiveFrameTiming(handle, false);
    const uint8_t a = WriteAmplifier(handle);
    sensorops::WriteSensorRegs(*this, handle, a, SENSOR_VMAX, vmax & K25COOL_VMAX_MAX, 3);
    sensorops::WriteSensorRegs(*this, handle, a, SENSOR_HMAX, hmax, 2);
    sensorops::WriteSensorRegs(*this, handle, a, K25COOL_SENSOR_SHS, static_cast<uint32_t>(t.shs) & K25COOL_SHS_MAX, 3);
    k25sensor::WriteBlackLevelAndGain(*this, handle);
    return 0;
}

uint8_t ZRVG3K25COOLBASE::WriteAmplifier(void* handle) {
    uint8_t a = 0;
    if (camtime >= LONG_FROM_US) {
        SetFPGAAMPVStart(handle, vmax_ref);
        SetFPGAAMPVEnd(handle, vmax - AMPV_MARGIN);
        a = camampv == 0.0 || camampv == 1.0 ? 1 : 0;
    }
    WriteFPGAReg(handle, REG_AMPV, a);
    return a;
}

uint16_t ZRVG3K25COOLBASE::GetDDR(void*) { return ReportDDR(K25COOL_NAME); }

double ZRVG3K25COOLBASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, K25COOL_NAME); }

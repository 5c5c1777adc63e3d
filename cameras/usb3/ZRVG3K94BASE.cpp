// ZRVG3K94BASE: construction, k94Controls, and the setters, which store or
// compute values and leave the sending to UpdateParameters.
#include "cameras/usb3/ZRVG3K94BASE.h"

#include <mutex>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "core/Log.h"

namespace {

constexpr int32_t K94_COLOUR_TYPE = 4039;
constexpr double K94_SHORTEST_EXPOSURE_US = 80.0;
constexpr uint32_t FULL_SINGLE_VMAX_REF = 3592;  // the whole sensor read out in single mode
constexpr uint32_t AMPV_INITIAL_START = 7000;
constexpr uint32_t K94_AMPV_END_MARGIN = 10;
// Line length: SuperSpeed 8 bits by the DDR switch, else by mode and link.
constexpr uint32_t K94_HMAX_FAST_8_DDR = 780, K94_HMAX_FAST_8 = 621, K94_HMAX_SINGLE = 1302;
constexpr uint32_t HMAX_SLOW_LIVE_8 = 6702, HMAX_SLOW_LIVE_16 = 8502;
constexpr uint32_t K94_FAST_TRAFFIC_CLOCKS = 128, K94_SLOW_TRAFFIC_CLOCKS = 256;
constexpr int64_t SHUTTER_FIRST_LINE = 4;
constexpr int64_t SHUTTER_LAST_MARGIN = 2;
constexpr uint32_t K94_AMPV_FROM_VMAX = 10000;
constexpr uint32_t AMPV_LONG_START = 8000;
constexpr uint32_t AMPV_LONG_END_MARGIN = 2000;
constexpr uint16_t K94_SENSOR_MODE = 2;
constexpr uint16_t SENSOR_45 = 45;
constexpr double DDR_SWITCH_OFFSET = 10.0;
constexpr uint32_t DDR_SWITCH_TRAFFIC = 10;
constexpr DWORD DDR_SWITCH_PAUSE_MS = 300;

const ControlTable& k94Controls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        CooledSensorOffers(ColourControls::ColourModels,
                           {{CAM_GPSON, O::All}, {CONTROL_CFWSLOTSNUM, O::All}, {CONTROL_DDR, O::All},
                            {CONTROL_DDRBUFFERCAP, O::All}, {CONTROL_DDRLIMIT, O::All}}),
        SensorRanges({{CONTROL_EXPOSETIME, K94_SHORTEST_EXPOSURE_US, 3.6e9, 1},
                      {CONTROL_GAIN, 0, 580, 1},
                      {CONTROL_OFFSET, 0, 511, 1},
                      {CONTROL_USBTRAFFIC, 0, 60, 1}},
                     CoolerRanges::Power),
        {{K94_COLOUR_TYPE}, {}}, "ZORVEX|ZRVK94C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K94BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K94BASE::ZRVG3K94BASE() {
    ZLOG("ZORVEX|ZRVG3K94BASE|ZRVG3K94BASE|ZRVG3K94BASE");
    ccdchipw = 17.6472;
    ccdchiph = 13.3228;
    ccdpixelw = ccdpixelh = 3.8;
    ccdimagew = camx = 4656;
    ccdimageh = camy = 3522;
    camtime = 20000.0;
    bulkinep = 0x81;
    cambits = 16;
    camchannels = 1;
    streammode = 0;
    flagquit = 1;
    bayerpattern = 2;
    vmax_ref = FULL_SINGLE_VMAX_REF;
    ResetParameters();
}

// The first AMPV end (sent while the AMPV is off) is taken from the whole
// sensor's frame, since no exposure has computed a frame length yet.
void ZRVG3K94BASE::ResetParameters() {
    ZLOG("ZORVEX|ZRVG3K94BASE|ResetParameters|OFFSET");
    clockperiod = 0.02;
    camddr = 1;
    camgain = 10.0;
    camred2green = camgreen = camblue2green = 64.0;
    chipoutputsizex = 5640;
    chipoutputsizey = 3710;
    chipoutputbits = 8;
    camoffset = 0.0;
    usbtraffic = 60;
    isasylive = 0;
    skipframes = 1;
    reg41to44 = 10000;
    ampvstart = AMPV_INITIAL_START;
    ampvend = vmax_ref - K94_AMPV_END_MARGIN;
    ampvon = 0;
    eleshutter = 0;
    singleframemode = 0;
    sent_ = Sent{};
}

void ZRVG3K94BASE::WriteSensor(void* handle, uint16_t reg, uint16_t value, uint16_t bank) {
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, bank, reg, bytes, sizeof bytes);
}

uint32_t ZRVG3K94BASE::IsChipHasFunction(uint32_t controlId) { return k94Controls().Availability(*this, controlId); }

uint32_t ZRVG3K94BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    ZLOG("ZORVEX|ZRVG3K94BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return k94Controls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3K94BASE::SetChipOffset(void* handle, double offset) {
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipOffset| SetChipOffset %f", offset);
    return StoreAndUpdate(handle, camoffset, offset);
}

uint32_t ZRVG3K94BASE::SetChipGain(void* handle, double gain) {
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipGain|SetChipGain %f", gain);
    return StoreAndUpdate(handle, camgain, gain);
}

// This camera takes red on the request the others take blue on, and the
// other way round.
uint32_t ZRVG3K94BASE::SetChipWBRed(void* handle, double value) {
    camred2green = value;
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipWBRed|SetChipWBRed %f", value);
    return SendWhiteBalance(handle, {REQ_WB_BLUE}, value);
}

uint32_t ZRVG3K94BASE::SetChipWBBlue(void* handle, double value) {
    camblue2green = value;
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipWBBlue|SetChipWBBlue %f", value);
    return SendWhiteBalance(handle, {REQ_WB_RED}, value);
}

// Single frames come out of the DDR: the traffic term only spaces live lines.
uint32_t ZRVG3K94BASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    usbtraffic = traffic;
    SetChipExposeTime(handle, camtime);
    PulseFPGAReg1(handle);
    return 0;
}

// Computes the line, the frame and the shutter line; UpdateParameters sends
// them. An exposure longer than the shortest frame stretches the frame and
// opens the shutter at line 4.
uint32_t ZRVG3K94BASE::SetChipExposeTime(void* handle, double microseconds) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camtime = microseconds;
    isexposureupdate = 1;
    if (!(microseconds >= K94_SHORTEST_EXPOSURE_US)) camtime = K94_SHORTEST_EXPOSURE_US;
    const uint32_t traffic = TrafficInForce();
    if (is_superspeed == 1) {
        if (cambits == 8) {
            hmax_ref = traffic * K94_FAST_TRAFFIC_CLOCKS + (camddr == 0 ? K94_HMAX_FAST_8 : K94_HMAX_FAST_8_DDR);
            WriteSensor(handle, K94_SENSOR_MODE, 3);
        } else {
            hmax_ref = streammode == 1 ? traffic * K94_FAST_TRAFFIC_CLOCKS + K94_HMAX_SINGLE : K94_HMAX_SINGLE;
        }
    } else {
        const uint32_t live = cambits == 8 ? HMAX_SLOW_LIVE_8 : HMAX_SLOW_LIVE_16;
        hmax_ref = streammode == 1 ? traffic * K94_SLOW_TRAFFIC_CLOCKS + live : K94_HMAX_SINGLE;
    }
    hmax = hmax_ref;
    vmax = vmax_ref;
    const double lines = camtime / hmax / clockperiod;
    const int64_t shutter = usb3shared::Truncate(double(vmax_ref) - lines);
    if (shutter > int64_t(vmax_ref) - SHUTTER_LAST_MARGIN || shutter < SHUTTER_FIRST_LINE) {
        eleshutter = SHUTTER_FIRST_LINE;
        vmax = static_cast<uint32_t>(usb3shared::Truncate(lines));
        if (vmax < vmax_ref) vmax = vmax_ref;
    } else {
        eleshutter = static_cast<uint32_t>(shutter);
    }
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipExposeTime|  SetChipExposeTime | vmax = %d hmax = %d", vmax, hmax);
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipExposeTime|eleshutter = %d", eleshutter);
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipExposeTime|hmax = %d,vmax = %d", hmax, vmax);
    if (vmax > K94_AMPV_FROM_VMAX) {
        ampvstart = AMPV_LONG_START;
        ampvend = vmax - AMPV_LONG_END_MARGIN;
        ampvon = camampv == 0.0 || camampv == 1.0 ? 1 : 0;
    } else {
        ampvon = 0;
    }
    WriteSensor(handle, SENSOR_45, 0);
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipExposeTime| vmax = %d", vmax);
    return 0;
}

uint32_t ZRVG3K94BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K94BASE|SetChipBitsMode| SetChipBitsMode %d", bits);
    isgainupdate = 1;
    isoffsetupdate = 1;
    if (bits == 16) {
        cambits = 16;
        chipoutputbits = 12;
        outputbits = 12.0;
        ZLOG("ZORVEX|ZRVG3K94BASE|SetChipBitsMode|16bits mode");
    } else {
        cambits = chipoutputbits = 8;
        outputbits = 8.0;
        if (bits == 8) ZLOG("ZORVEX|ZRVG3K94BASE|SetChipBitsMode|8bits mode");
    }
    clockperiod = cambits == 8 ? 0.02 : 0.04;
    // Timed for the new clock and line before UpdateParameters sends the
    // window, so that both go out together.
    KeepExposureTimed(handle, TimingBasesInForce());
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3K94BASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG3K94BASE|SetFocusSetting| SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    usb3shared::FocusWindow(*this);
    return 0;
}

// The two modes place the window at other columns, time the frame from
// other heights and read the sensor out differently: the region in force is
// placed and timed for the new mode, and the next UpdateParameters sets the
// sensor up again (with the reader, in live mode).
uint32_t ZRVG3K94BASE::SetStreamMode(void* handle, uint8_t mode) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    const uint8_t before = streammode;
    ZRVG3DDRCOOLBASE::SetStreamMode(handle, mode);
    if (streammode == before) return 0;
    isasylive = 0;
    if (onlySizeX != 0 && onlySizeY != 0) {
        ReapplyRegion(handle);
        SetChipExposeTime(handle, camtime);
    }
    return 0;
}

uint16_t ZRVG3K94BASE::GetDDR(void*) { return ReportDDR("ZRVG3K94BASE"); }

double ZRVG3K94BASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVG3K94BASE"); }

// The level the DDR reader awaits for a single shot of the current output.
uint32_t ZRVG3K94BASE::GetApproxDDRTarget(void*) {
    const uint32_t depth = (chipoutputbits + 7) & ~7u;
    return DDRLevelTarget(chipoutputsizex, chipoutputsizey, depth, DDR_FRAMES, DDR_UNIT);
}

// The DDR change reloads the sensor table, with a low offset and traffic
// while the camera settles.
uint32_t ZRVG3K94BASE::SetDDR(void* handle, double on) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camddr = static_cast<uint16_t>(usb3shared::Truncate(on));
    WriteFPGAReg(handle, REG_DDR, camddr);
    const double keptOffset = camoffset;
    const uint32_t keptTraffic = usbtraffic;
    camoffset = DDR_SWITCH_OFFSET;
    usbtraffic = DDR_SWITCH_TRAFFIC;
    SetChipExposeTime(handle, camtime);
    UpdateParameters(handle);
    Sleep(DDR_SWITCH_PAUSE_MS);
    camoffset = keptOffset;
    usbtraffic = keptTraffic;
    SetChipExposeTime(handle, camtime);
    UpdateParameters(handle);
    return 0;
}

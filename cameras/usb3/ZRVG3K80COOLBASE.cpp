#include "cameras/usb3/ZRVG3K80COOLBASE.h"

#include <cmath>

#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/K80Sensor.h"
#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "core/Log.h"

namespace {

constexpr const char* K80COOL_NAME = "ZRVG3K80COOLBASE";
constexpr int32_t TYPE_MONO = 4010;
constexpr int32_t TYPE_COLOUR = 4011;

constexpr uint16_t K80COOL_SENSOR_SHS = 0x3034;
constexpr uint16_t SENSOR_BLACK_LEVEL = 0x3015;

constexpr double FAST_CLOCK_US = 0.02;
constexpr double SLOW_CLOCK_US = 0.04;  // single frames of wide samples
constexpr uint32_t TRAFFIC_STEP = 80;
constexpr uint32_t SLOWER_LINK_EXTRA = 800;
constexpr int64_t K80COOL_SHS_MIN = 10;
constexpr int64_t K80COOL_SHS_MAX = 0xFFFFFF;
constexpr DWORD RUN_RESTART_MS = 100;
constexpr double STREAM_SINGLE_EXPOSURE_US = 500000;
constexpr uint32_t APPROX_DDR_TARGET = 12635;
constexpr uint32_t FPGAREG4344 = 4290;

const ControlTable& k80CoolControls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        CooledSensorOffers(ColourControls::ColourModels,
                           {{CONTROL_CFWSLOTSNUM, O::All}, {CONTROL_DDR, O::All}, {CONTROL_LPMODE, O::All}}),
        SensorRanges({{CONTROL_GAIN, 0, 51, 1},
                      {CONTROL_OFFSET, 0, 1023, 1},
                      {CONTROL_USBTRAFFIC, 0, 60, 1},
                      {CONTROL_DDR, 0, 1, 1}},
                     CoolerRanges::PowerAndWheel, 100),
        {{TYPE_COLOUR}, {}}, "ZORVEX|ZRVK80C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K80COOLBASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

ZRVG3K80COOLBASE::ZRVG3K80COOLBASE() {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|ZRVG3K80COOLBASE|ZRVG3K80COOLBASE");
    // The chip size is the image in pixels times the pixel size in um.
    sensorops::ApplySensorData(*this, {3056, 2048, 2.4, 7334.4, 4915.2, 16, 1, 50, 0, 30.0});
    lpmode = 0;
    camddr = 1;
    skipframes = 0;
    fpgareg4344 = FPGAREG4344;
}

uint32_t ZRVG3K80COOLBASE::IsChipHasFunction(uint32_t controlId) {
    if (controlId == CONTROL_DDRBUFFERCAP || controlId == CONTROL_DDRLIMIT) {
        return camtype == TYPE_MONO || camtype == TYPE_COLOUR ? 0 : ZORVEX_ERROR;
    }
    return k80CoolControls().Availability(*this, controlId);
}

uint32_t ZRVG3K80COOLBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return k80CoolControls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3K80COOLBASE::SetChipOffset(void* handle, double offset) {
    return sensorops::StoreOffset(*this, handle, K80COOL_NAME, offset);
}

uint32_t ZRVG3K80COOLBASE::SetChipGain(void* handle, double gain) {
    return sensorops::StoreGain(*this, handle, K80COOL_NAME, gain);
}

uint32_t ZRVG3K80COOLBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    return k80sensor::SetResolution(*this, handle, K80COOL_NAME, x, y, xsize, ysize, hmax_ref, vmax_ref);
}

uint32_t ZRVG3K80COOLBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    const bool wide = sensorops::SelectDepth(*this, K80COOL_NAME, bits, k80sensor::WIDE_SAMPLE_BITS, "16bits mode");
    sensorops::SendDepthFlag(*this, handle, K80COOL_NAME, wide);
    return ReapplyRegion(handle);
}

uint32_t ZRVG3K80COOLBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    return sensorops::FocusSetting(*this, K80COOL_NAME, x, y);
}

uint32_t ZRVG3K80COOLBASE::GetApproxDDRTarget(void*) { return APPROX_DDR_TARGET; }

// The sensor exposes (VMAX - SHS) lines of HMAX counts. An exposure longer
// than the frame stretches the frame; the FPGA counts it however long.
uint32_t ZRVG3K80COOLBASE::SetChipExposeTime(void* handle, double microseconds) {
    camtime = microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    ProgramExposure(handle);
    WriteAmplifierWindow(handle);
    WriteSensorExposure(handle, shs_);
    return 0;
}

void ZRVG3K80COOLBASE::ProgramExposure(void* handle) {
    const bool live = streammode == 1;
    if (live) {
        if (camddr == 1) {
            EnableFPGADDR(handle);
        } else {
            DisableFPGADDR(handle);
        }
    } else {
        EnableFPGADDR(handle);
    }
    const bool fast = live || cambits == 8;
    clockperiod = fast ? FAST_CLOCK_US : SLOW_CLOCK_US;
    WriteFPGAReg(handle, REG_CLOCK, fast ? 1 : 2);

    hmax = hmax_ref + TRAFFIC_STEP * usbtraffic + (is_superspeed != 1 ? SLOWER_LINK_EXTRA : 0);
    vmax = vmax_ref;
    const double lines = camtime / clockperiod / hmax;
    const int64_t first = usb3shared::Truncate(vmax_ref - lines);
    int64_t shs = first;
    if (shs < K80COOL_SHS_MIN || shs > K80COOL_SHS_MAX) {
        // Past 32 bits the frame is held at the counter's end.
        const double stretched =
            std::isfinite(lines) ? std::fmin(std::fmax(lines + K80COOL_SHS_MIN, 0.0), 4294967295.0) : 0;
        vmax = static_cast<uint32_t>(stretched);
        shs = K80COOL_SHS_MIN;
        if (vmax < vmax_ref) {
            vmax = vmax_ref;
            shs = first < K80COOL_SHS_MIN ? K80COOL_SHS_MIN : first;
        }
    }
    shs_ = static_cast<uint32_t>(shs);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetChipExposeTime|hmax %x vmax %x shs %x", hmax, vmax, shs_);
    if (live) WriteLiveFrameTiming(handle, true);
}

void ZRVG3K80COOLBASE::WriteAmplifierWindow(void* handle) {
    if (vmax <= vmax_ref + AMPV_MARGIN) {
        SetFPGAAMPV(handle, 0);
        ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetChipExposeTime| ampv = 000");
        return;
    }
    SetFPGAAMPVStart(handle, vmax_ref);
    SetFPGAAMPVEnd(handle, vmax - AMPV_MARGIN);
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetChipExposeTime| ampv position  %d %d", vmax_ref, vmax - AMPV_MARGIN);
    if (streammode != 1 || camampv == 0.0 || camampv == 1.0) {
        SetFPGAAMPV(handle, 1);
    } else if (camampv == 2.0) {
        SetFPGAAMPV(handle, 0);
    }
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetChipExposeTime|ampv = %f", camampv);
}

// The black level is not scaled by the depth here.
void ZRVG3K80COOLBASE::WriteSensorExposure(void* handle, uint32_t shs) {
    sensorops::WriteSensorRegs(*this, handle, 0, K80COOL_SENSOR_SHS, shs, 3);
    const uint32_t level = static_cast<uint32_t>(usb3shared::Truncate(camoffset));
    sensorops::WriteSensorRegs(*this, handle, 0, SENSOR_BLACK_LEVEL, level, 2);
    k80sensor::WriteGain(*this, handle);
}

uint32_t ZRVG3K80COOLBASE::SetStreamMode(void* handle, uint8_t mode) {
    ZLOG("ZORVEX|ZRVG3K80COOLBASE|SetStreamMode|ZRVG3K97BASE SetStreamMode %d", mode);
    if (mode == 1) {
        streammode = 1;
        camddr = 0;
        return TakeDepthInForce(handle);
    }
    // DDR single reads and the queued stream must not share the endpoint.
    StopStreamReader(handle);
    camddr = 1;
    streammode = 0;
    const uint32_t depth = TakeDepthInForce(handle);
    SetChipExposeTime(handle, STREAM_SINGLE_EXPOSURE_US);
    SetFPGAAMPV(handle, 1);
    StopFPGARun(handle);
    Sleep(RUN_RESTART_MS);
    StartFPGARun(handle);
    return depth;
}

uint16_t ZRVG3K80COOLBASE::GetDDR(void*) { return ReportDDR(K80COOL_NAME); }

double ZRVG3K80COOLBASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, K80COOL_NAME); }

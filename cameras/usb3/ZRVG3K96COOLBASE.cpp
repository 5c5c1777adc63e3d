#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/FpgaRegisters.h"
#include "cameras/usb3/K96Sensor.h"
#include "cameras/usb3/ZRVG3K96COOLBASE.h"

#include "cameras/usb3/SensorControls.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "platform/win32.h"
#include "core/Log.h"

namespace {

constexpr int32_t K96COOL_COLOUR_TYPE = 4029;
constexpr uint32_t DDR_FRAME_UNITS = 2048;

// Sensor registers (one byte each; wValue 0 unless said).
constexpr uint16_t REG_BLACK_LOW = 0x300A;
constexpr uint16_t REG_BLACK_HIGH = 0x300B;
constexpr uint16_t K96COOL_REG_SHUTTER = 0x3020;  // three bytes
constexpr uint16_t TIMING_BANK = 1;               // wValue of the exposure registers
struct SensorByte {
    uint16_t reg;
    uint8_t value;
};
constexpr SensorByte EXPOSURE_SETUP[] = {{0x305C, 0x0C}, {0x305D, 0x00}, {0x305E, 0x10}, {0x305F, 0x01},
                                         {0x315E, 0x1B}, {0x3164, 0x1B}, {0x3480, 0x92}};

// FPGA registers.
constexpr uint16_t FPGA_37 = 37;
constexpr uint16_t FPGA_38 = 38;
constexpr uint16_t FPGA_43 = 43;
constexpr uint16_t FPGA_44 = 44;
constexpr uint32_t K96COOL_LIVE_REG4344 = 8000;
constexpr DWORD PULSE_MS = 10;

// Timing.
constexpr uint32_t K96COOL_HMAX_FAST_8 = 496, K96COOL_HMAX_FAST_16 = 1056, K96COOL_HMAX_SLOW_8 = 7640,
                   K96COOL_HMAX_SLOW_16 = 15560;
constexpr uint32_t K96COOL_FAST_TRAFFIC_CLOCKS = 80, K96COOL_SLOW_TRAFFIC_CLOCKS = 320, K96COOL_SLOW_EXTRA_CLOCKS = 640;
constexpr int32_t K96COOL_SHS_MIN = 10;

const ControlTable& k96CoolControls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        CooledSensorOffers(ColourControls::ColourModels, {{CONTROL_CFWSLOTSNUM, O::All}, {CONTROL_DDR, O::All}}),
        SensorRanges({{CONTROL_GAIN, 0, 729, 3},
                      {CONTROL_OFFSET, 0, 511, 1},
                      {CONTROL_SPEED, 0, 1, 1},
                      {CONTROL_DDR, 0, 1, 1},
                      {CONTROL_USBTRAFFIC, 0, 60, 1}},
                     CoolerRanges::PowerAndWheel),
        {{K96COOL_COLOUR_TYPE}, {}}, "ZORVEX|ZRVK96C|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3K96COOLBASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

uint8_t byteAt(uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }

}  // namespace

ZRVG3K96COOLBASE::ZRVG3K96COOLBASE() {
    ccdchipw = 9.993;
    ccdchiph = 8.431;
    ccdpixelw = ccdpixelh = 2.9;
    ccdimagew = camx = 1920;
    ccdimageh = camy = 1080;
    camtime = 20000.0;
    camgain = 30.0;
    camoffset = 0.0;
    camred2green = camgreen = camblue2green = 64.0;
    cambits = 16;
    camchannels = 1;
    usbtraffic = 40;
    camspeed = 0;
    camddr = 1;
    streammode = 0;
    flagquit = 1;
    bayerpattern = 1;
    skipframes = 1;
    fpgareg4344 = DDR_FRAME_UNITS;
}

uint32_t ZRVG3K96COOLBASE::IsChipHasFunction(uint32_t controlId) {
    return k96CoolControls().Availability(*this, controlId);
}

uint32_t ZRVG3K96COOLBASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return k96CoolControls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3K96COOLBASE::SetChipOffset(void* handle, double offset) {
    camoffset = offset;
    isoffsetupdate = 1;
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipOffset|camoffset %f", offset);
    const uint32_t level = static_cast<uint32_t>(usb3shared::Truncate(offset));
    uint8_t high = byteAt(level, 1), low = byteAt(level, 0);
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, REG_BLACK_HIGH, &high, 1);
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, REG_BLACK_LOW, &low, 1);
    return 0;
}

// Up to 32 steps of 0.3 dB in low conversion gain; above, the high
// conversion gain takes over 18 steps of them.
uint32_t ZRVG3K96COOLBASE::SetChipGain(void* handle, double gain) {
    camgain = gain;
    isgainupdate = 1;
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipGain|camgain %f", gain);
    const int32_t g = usb3shared::Truncate(gain / 3.0);
    const uint8_t wide = chipoutputbits == 8 ? 0x00 : 0x01;
    const bool high = static_cast<uint16_t>(g) > K96_HIGH_GAIN_ABOVE;
    uint8_t conversion = static_cast<uint8_t>(high ? 0x10 | wide : wide);
    uint8_t value = static_cast<uint8_t>(high ? g - K96_HIGH_GAIN_SHIFT : g);
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, K96_REG_CONVERSION, &conversion, 1);
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, K96_REG_GAIN, &value, 1);
    return 0;
}

void ZRVG3K96COOLBASE::WriteLiveTiming(void* handle) {
    WriteFPGAReg(handle, REG_RUN, 0);
    if (!Retiming()) {
        WriteFPGAReg(handle, REG_PULSE, 1);
        Sleep(PULSE_MS);
        WriteFPGAReg(handle, REG_PULSE, 0);
    }
    skipframes = 1;
    WriteFPGAReg(handle, FPGA_43, byteAt(K96COOL_LIVE_REG4344, 1));
    WriteFPGAReg(handle, FPGA_44, byteAt(K96COOL_LIVE_REG4344, 0));
    WriteFPGAReg(handle, FPGA_37, 0);
    WriteFPGAReg(handle, FPGA_38, vmax <= SHORT_FRAME_LINES ? 3 : 2);
    WriteFPGAReg(handle, REG_MODE, 0);
    SetFPGAReg40(handle, 2);
    SetFPGAVMAX(handle, vmax);
    SetFPGAHMAX(handle, hmax);
    WriteFPGAReg(handle, REG_RUN, 1);
}

// An exposure beyond the frame stretches the frame (the shutter opens at
// line 10). A long frame switches the amplifier off for its glow window
// unless the setting keeps it on (2).
uint32_t ZRVG3K96COOLBASE::SetChipExposeTime(void* handle, double microseconds) {
    camtime = microseconds;
    isexposureupdate = 1;
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    WriteFPGAReg(handle, REG_DDR, camddr);
    pllratio = 1.0 / 75;
    WriteFPGAReg(handle, REG_CLOCK, 1);
    const bool fast = is_superspeed == 1;
    hmax_ref = fast ? (cambits == 8 ? K96COOL_HMAX_FAST_8 : K96COOL_HMAX_FAST_16)
                    : (cambits == 8 ? K96COOL_HMAX_SLOW_8 : K96COOL_HMAX_SLOW_16);
    hmax = fast ? hmax_ref + usbtraffic * K96COOL_FAST_TRAFFIC_CLOCKS
                : hmax_ref + usbtraffic * K96COOL_SLOW_TRAFFIC_CLOCKS + K96COOL_SLOW_EXTRA_CLOCKS;
    vmax = vmax_ref;
    const double lines = camtime / pllratio / hmax;
    int32_t shs = usb3shared::Truncate(double(vmax_ref) - lines);
    if (shs < K96COOL_SHS_MIN || int64_t(shs) > int64_t(vmax_ref)) {
        const int32_t computed = shs;
        vmax = static_cast<uint32_t>(usb3shared::Truncate(lines + K96COOL_SHS_MIN));
        shs = K96COOL_SHS_MIN;
        if (vmax < vmax_ref) {
            vmax = vmax_ref;
            shs = computed < K96COOL_SHS_MIN ? K96COOL_SHS_MIN : computed;
        }
    }
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipExposeTime|hmax %x vmax %x shs %x", hmax, vmax, shs);
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipExposeTime|exptime %f", camtime.load());
    if (streammode == 1) WriteLiveTiming(handle);
    const bool longFrame = vmax > vmax_ref + AMPV_MARGIN;
    if (longFrame) {
        SetFPGAAMPVStart(handle, vmax_ref);
        SetFPGAAMPVEnd(handle, vmax - AMPV_MARGIN);
    }
    SetFPGAAMPV(handle, longFrame && (camampv == 0.0 || camampv == 1.0) ? 1 : 0);
    for (const SensorByte& s : EXPOSURE_SETUP) {
        uint8_t value = s.value;
        vendTXD_Ex(handle, REQ_SENSOR_WRITE, TIMING_BANK, s.reg, &value, 1);
    }
    for (int i = 0; i < 3; ++i) {
        uint8_t value = byteAt(static_cast<uint32_t>(shs), i);
        vendTXD_Ex(handle, REQ_SENSOR_WRITE, TIMING_BANK, static_cast<uint16_t>(K96COOL_REG_SHUTTER + i), &value, 1);
    }
    return 0;
}

// The region is checked unbinned against the sensor: the read-out window
// and the frame buffers are sized from the sensor.
uint32_t ZRVG3K96COOLBASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipResolution|SetChipResolution x=%d y=%d xsize=%d ysize=%d", x, y, xsize,
         ysize);
    if ((uint64_t(x) + xsize) * camxbin > ccdimagew || (uint64_t(y) + ysize) * camybin > ccdimageh) {
        ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipResolution|x + xsize > %d || y + ysize > %d", ccdimagew, ccdimageh);
        return ZORVEX_ERROR;
    }
    const uint32_t X = x * camxbin, XS = xsize * camxbin, Y = y * camybin, YS = ysize * camybin;
    lastcambits = cambits;
    camx = xsize;
    camy = ysize;
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    roixsize = XS;
    roiysize = YS;
    onlyStartX = x;
    onlyStartY = y;
    onlySizeX = xsize;
    onlySizeY = ysize;
    isresolutionupdate = 1;
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipResolution|real resolution is %dx%d", xsize, ysize);
    uint32_t windowY = 0, windowRows = K96_FULL_WINDOW_ROWS, windowX = 0, windowColumns = K96_FULL_WINDOW_COLUMNS;
    chipoutputx = chipoutputy = 0;
    if (streammode == 1) {
        windowY = Y;
        windowRows = YS + K96_LIVE_WINDOW_EXTRA_ROWS;
        windowX = X;
        windowColumns = XS + K96_LIVE_WINDOW_EXTRA_COLUMNS;
        chipoutputsizex = XS % 8 == 0 ? XS + 8 : XS + 4;
        chipoutputsizey = YS + K96_LIVE_EXTRA_ROWS;
        roixstart = 0;
        roiystart = K96_LEAD_ROWS;
    } else {
        chipoutputsizex = K96_FULL_COLUMNS;
        chipoutputsizey = K96_FULL_ROWS;
        roixstart = X;
        roiystart = Y + K96_LEAD_ROWS;
    }
    vmax_ref = chipoutputsizey + K96_VMAX_OVER_ROWS;
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);
    uint8_t mode = K96_WINDOW_MODE;
    vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, K96_REG_WINDOW_MODE, &mode, 1);
    const uint32_t window[] = {windowY, windowRows, windowX, windowColumns};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 2; ++b) {
            uint8_t value = byteAt(window[i], b);
            vendTXD_Ex(handle, REQ_SENSOR_WRITE, 0, static_cast<uint16_t>(K96_REG_WINDOW_Y + 2 * i + b), &value, 1);
        }
    }
    psize = static_cast<uint32_t>(uint64_t(chipoutputsizex) * chipoutputsizey * cambits / 8);
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    totalp = readp = 1;
    sensorops::LogOutputGeometry(*this, "ZRVG3K96COOLBASE");
    sensorops::ClampRegionToOutput(*this, "ZRVG3K96COOLBASE");
    // The line base follows the depth in the exposure timing.
    KeepExposureTimed(handle, {0, vmax_ref, cambits});
    return 0;
}

// The region in force is programmed again at the new depth (the effective
// area, which a stop or cancel keeps).
uint32_t ZRVG3K96COOLBASE::SetChipBitsMode(void* handle, uint32_t bits) {
    isbitsupdate = 1;
    uint8_t mode = 0;
    if (bits == 16) {
        cambits = 16;
        chipoutputbits = 12;
        outputbits = 12.0;
        mode = 1;
        ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipBitsMode|16bits mode");
    } else {
        cambits = chipoutputbits = 8;
        outputbits = 8.0;
        if (bits == 8) ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipBitsMode|8bits mode");
    }
    if (vendTXD_Ex(handle, REQ_DEPTH, 0, 0, &mode, 1) != 0) {
        ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetChipBitsMode|SetChipBitsMode");
    }
    return ReapplyRegion(handle);
}

uint32_t ZRVG3K96COOLBASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG3K96COOLBASE|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    usb3shared::FocusWindow(*this);
    return 0;
}

uint16_t ZRVG3K96COOLBASE::GetDDR(void*) { return ReportDDR("ZRVG3K96COOLBASE"); }

double ZRVG3K96COOLBASE::GetDDRBufferValue(void* handle) { return ReportDDRLevel(handle, "ZRVG3K96COOLBASE"); }

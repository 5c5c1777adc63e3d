// ZRVG3K97BASE: construction, controls, and the setters, which store or
// compute values and leave the sending to UpdateParameters.
#include "cameras/usb3/ZRVG3K97BASE.h"

#include <mutex>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/K97Wire.h"
#include "cameras/usb3/LargeSensorCommon.h"
#include "cameras/usb3/SensorOps.h"
#include "cameras/usb3/Usb3Requests.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "platform/win32.h"

namespace {

constexpr uint32_t K97_SENSOR_COLS = 5544, K97_SENSOR_ROWS = 3684;
constexpr uint32_t SINGLE_VMAX_REF = 3960;
constexpr uint32_t K97_LIVE_VMAX_OVER_ROWS = 36;
// The live readout window: the crop start plus the margin stays within
// CROP_END.
constexpr uint32_t CROP_END = 3724;
// Line length by mode, link and depth (clocks).
constexpr uint32_t K97_HMAX_SINGLE = 922;
constexpr uint32_t K97_HMAX_SLOW_8 = 6766, K97_HMAX_SLOW_WIDE = 4922;
constexpr double COLUMNS_PER_CLOCK = 7.8;
constexpr double TRAFFIC_CLOCKS = 80;
constexpr uint32_t FAST_DDR_EXTRA = 240;
constexpr uint32_t FAST_WIDE_BASE = 922;
constexpr double SLOW_8_BASE = 5722 + 960;
constexpr double SLOW_WIDE_BASE = 22888 + 960;
constexpr double SLOW_WIDE_DDR_BASE = 8583;
constexpr uint32_t FRAME_TAIL_LINES = 5;
constexpr int32_t SHORTEST_SHR = 5;
constexpr double AMPV_FROM_US = 1000000;
constexpr uint32_t K97_AMPV_FROM_VMAX = 8000;
constexpr uint32_t AMPV_START = 7000;
constexpr uint32_t K97_AMPV_END_MARGIN = 200;
constexpr uint32_t AMPV_INITIAL_END_MARGIN = 10;
constexpr double PLL_8 = 0.02, PLL_WIDE = 0.04;

const std::vector<ControlTable::Range>& ranges() {
    static const std::vector<ControlTable::Range> table = {
        {CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1}, {CONTROL_CONTRAST, -1.0, 1.0, 0.1},
        {CONTROL_WBRED, 1.0, 255.0, 1.0},     {CONTROL_WBBLUE, 1.0, 255.0, 1.0},
        {CONTROL_WBGREEN, 1.0, 255.0, 1.0},   {CONTROL_GAMMA, 0.0, 2.0, 0.1},
        {CONTROL_GAIN, 0.0, 54.0, 1.0},       {CONTROL_OFFSET, 0.0, 255.0, 1.0},
        {CONTROL_EXPOSETIME, 1.0, 3600000000.0, 1.0}, {CONTROL_BITSMODE, 8.0, 16.0, 8.0},
        {CONTROL_USBTRAFFIC, 0.0, 60.0, 1.0}, {CONTROL_COOLER, -50.0, 50.0, 0.5},
        // The cooler takes a fixed power as the other cooled cameras do.
        {CONTROL_COOLPWMSET, 0.0, 255.0, 1.0},
        {CONTROL_AMPV, 0.0, 2.0, 1.0},        {CONTROL_CFWSLOTSNUM, 0.0, 9.0, 1.0},
        {CONTROL_DDR, 0.0, 1.0, 1.0},
    };
    return table;
}

}  // namespace

ZRVG3K97BASE::ZRVG3K97BASE() {
    skipframes = 1;
    isautotemp = 0;
    ZLOG("ZORVEX|ZRVG3K97BASE|ZRVG3K97BASE|ZRVG3K97BASE");
    ccdpixelw = ccdpixelh = 2.4;
    ccdchipw = 13.3056;
    ccdchiph = 8.8416;
    ccdimagew = camx = K97_SENSOR_COLS;
    ccdimageh = camy = K97_SENSOR_ROWS;
    camtime = 50000.0;
    bulkinep = 0x81;
    outputbits = 8.0;
    value56 = 1.0;
    cambits = 8;
    camchannels = 1;
    streammode = 0;
    bayerpattern = 4;
    flagquit = 1;
    vmax_ref = SINGLE_VMAX_REF;
    ResetParameters();
}

// The thread reaches this object: it ends (within a poll) before the object goes.
ZRVG3K97BASE::~ZRVG3K97BASE() {
    flagquit = 1;
    exposureThread_.Join();
}

// The first AMPV end (sent while the AMPV is off) is taken from the shortest
// frame, since no exposure has computed a frame length yet.
void ZRVG3K97BASE::ResetParameters() {
    ZLOG("ZORVEX|ZRVG3K97BASE|ResetParameters| START");
    std::lock_guard<std::recursive_mutex> lock(update_);
    reg31to33 = ccdimagew * ccdimageh * 4 / 2048;
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = -1;
    chipoutputsizex = k97::OUTPUT_COLUMNS;
    chipoutputsizey = k97::SINGLE_ROWS;
    chipoutputbits = 8;
    reg41to44 = K97_AMPV_FROM_VMAX;
    if (streammode == 0 || is_superspeed == 1) {
        hmax_ref = K97_HMAX_SINGLE;
    } else {
        hmax_ref = cambits == 8 ? K97_HMAX_SLOW_8 : K97_HMAX_SLOW_WIDE;
    }
    if (streammode == 1) vmax_ref = ccdimageh + K97_LIVE_VMAX_OVER_ROWS;
    pllratio = PLL_8;
    camred2green = camgreen = camblue2green = 64.0;
    camgain = 30.0;
    camoffset = 0.0;
    spl = 0;
    singleframemode = 0;
    isasylive = 0;
    ampvstart = AMPV_START;
    ampvend = vmax_ref - AMPV_INITIAL_END_MARGIN;
    ampvon = 0;
    cropstartrow = cropmargin = 0;
    shr = 1;
    camddr = 1;
    skipframes = 1;
    usbtraffic = 30;
    sent_ = Sent{};
    ZLOG("ZORVEX|ZRVG3K97BASE|ResetParameters| END");
}

uint32_t ZRVG3K97BASE::WriteCMOSReg(void* handle, uint16_t reg, uint32_t value) {
    return sensorops::WriteSensorReg(*this, handle, k97::SENSOR_BANK, reg, static_cast<uint8_t>(value));
}

uint32_t ZRVG3K97BASE::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    static const ControlTable table({}, ranges(), {},
                                    "", "ZORVEX|ZRVG3K97BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table.Limits(controlId, min, max, step);
}

uint32_t ZRVG3K97BASE::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3K97BASE|InitChipRegs|InitChipRegs");
    readframes = 0;
    cambits = DepthInForce();
    const uint32_t result = largesensor::ApplySettings(*this, handle, "ZRVG3K97BASE");
    if (result != 0) return result;
    if (IsChipHasFunction(CONTROL_COOLER) == 0 && SetChipCoolPWM(handle, 0.0) != 0) {
        ZLOG("ZORVEX|ZRVG3K97BASE|InitChipRegs|SetChipCoolPWM error");
        return ZORVEX_ERROR;
    }
    WriteCMOSReg(handle, k97::SENSOR_GATE, 1);
    Sleep(1);
    WriteCMOSReg(handle, k97::SENSOR_GATE, 0);
    return 0;
}

uint32_t ZRVG3K97BASE::SetChipOffset(void* handle, double offset) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camoffset = offset > 255 ? 255 : offset;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipOffset|camoffset %f", camoffset);
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3K97BASE::SetChipGain(void* handle, double gain) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camgain = gain;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipGain|camgain %f", gain);
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3K97BASE::SetChipUSBTraffic(void* handle, uint32_t traffic) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    usbtraffic = traffic;
    SetChipExposeTime(handle, camtime);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    return 0;
}

// Computes line, frame, shutter and amplifier window; UpdateParameters sends
// them. An exposure longer than the shortest frame stretches the frame.
uint32_t ZRVG3K97BASE::SetChipExposeTime(void* handle, double microseconds) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    (void)handle;
    camtime = microseconds;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime|SetChipExposeTime %f", microseconds);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| streammode = %d", streammode);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| is_superspeed = %d", is_superspeed);
    const double t = usbtraffic;
    const double w = (chipoutputsizex + 96) / COLUMNS_PER_CLOCK;
    if (streammode == 0) {
        hmax = hmax_ref;
    } else if (is_superspeed == 1) {
        hmax = cambits == 8 ? static_cast<uint32_t>(w + TRAFFIC_CLOCKS * t) + (camddr != 0 ? FAST_DDR_EXTRA : 0)
                            : static_cast<uint32_t>(TRAFFIC_CLOCKS * t) + FAST_WIDE_BASE;
    } else if (cambits == 8) {
        hmax = static_cast<uint32_t>(w + SLOW_8_BASE + TRAFFIC_CLOCKS * t);
    } else {
        hmax = static_cast<uint32_t>(w + (camddr == 0 ? SLOW_WIDE_BASE : SLOW_WIDE_DDR_BASE) + TRAFFIC_CLOCKS * t);
    }
    vmax = vmax_ref;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| cambits = %d", cambits);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| chipoutputsizex = %d", chipoutputsizex);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| usbtraffic = %d", usbtraffic);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| hmax = %d", hmax);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| hmax_ref = %d", hmax_ref);
    spl = 0;
    svr = 0;
    const double line = hmax * pllratio;
    const double frame = double(uint32_t(vmax_ref - FRAME_TAIL_LINES)) * line;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| frametime(us) %f linePeriod(us) %f pixelPeriod(us) %f", frame, line,
         pllratio);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| vmax_ref %d", vmax_ref);
    if (frame >= microseconds) {
        vmax = vmax_ref;
        shr = static_cast<int32_t>(int64_t(vmax) - usb3shared::Truncate(microseconds / line));
        if (shr < SHORTEST_SHR) shr = SHORTEST_SHR;
        ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime|ShortExposure mode vmax %d shr %d", vmax, shr);
    } else {
        shr = SHORTEST_SHR;
        vmax = static_cast<uint32_t>(usb3shared::Truncate(microseconds / line + FRAME_TAIL_LINES));
        ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime|LongExposure mode vmax %d shr %d", vmax, shr);
    }
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime|svr  spl %d %d %d", svr, spl, shr);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime|ActualExposure %f", (double(vmax) - shr) * line);
    if (microseconds >= AMPV_FROM_US && vmax > K97_AMPV_FROM_VMAX) {
        ampvstart = AMPV_START;
        ampvend = vmax - K97_AMPV_END_MARGIN;
        ampvon = camampv == 0.0 || camampv == 1.0 ? 1 : 0;
    } else {
        ampvon = 0;
    }
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipExposeTime| shr = %d svr = %d", shr, svr);
    return 0;
}

// A live region is read by the sensor's window: the region's rows with a
// symmetric margin. An odd height leaves one row more than the region, and
// the output frame follows what the sensor sends.
uint32_t ZRVG3K97BASE::SetChipResolution(void* handle, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipResolution|START  x = %d y = %d xsize = %d ysize = %d", x, y, xsize, ysize);
    if (!largesensor::RegionOnImage(*this, "ZRVG3K97BASE", x, y, xsize, ysize, true)) return ZORVEX_ERROR;
    lastcambits = cambits;
    roixsize = camxbin * xsize;
    camx = xsize;
    roiysize = camybin * ysize;
    camy = ysize;
    psize = static_cast<uint32_t>(uint64_t(cambits) * chipoutputsizex * chipoutputsizey / 8);
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    largesensor::KeepRegion(*this, x, y, xsize, ysize);
    totalp = readp = 1;
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipResolution|the real resolution is %dx%d", xsize, ysize);
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = k97::OUTPUT_COLUMNS;
    roixstart = camxbin * x + k97::FIRST_COLUMN;
    if (streammode == 1) {
        // The region lies on the sensor, so it is never taller than the window.
        cropstartrow = static_cast<uint16_t>(camybin * y);
        cropmargin = static_cast<uint16_t>((k97::READ_ROWS - roiysize) / 2);
        if (uint32_t(cropstartrow) + cropmargin > CROP_END) cropstartrow = static_cast<uint16_t>(CROP_END - cropmargin);
        chipoutputsizey = k97::READ_ROWS - 2 * uint32_t(cropmargin) + k97::FIRST_ROW;
        roiystart = k97::FIRST_ROW;
        vmax_ref = roiysize + K97_LIVE_VMAX_OVER_ROWS;
    } else {
        cropstartrow = cropmargin = 0;
        chipoutputsizey = k97::SINGLE_ROWS;
        vmax_ref = SINGLE_VMAX_REF;
        roiystart = camybin * y + k97::FIRST_ROW;
    }
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipResolution| SetChipResolution : chipoutputsizex,y %d %d", chipoutputsizex,
         chipoutputsizey);
    SetChipExposeTime(handle, camtime);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipResolution|vmax_ref=%x hmax_ref=%x", vmax_ref, hmax_ref);
    sensorops::LogOutputGeometry(*this, "ZRVG3K97BASE");
    sensorops::ClampRegionToOutput(*this, "ZRVG3K97BASE");
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipResolution| ret = %d", 0);
    return 0;
}

uint32_t ZRVG3K97BASE::SetChipBitsMode(void* handle, uint32_t bits) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetChipBitsMode|SetChipBitsMode");
    if (bits == 16) {
        cambits = 16;
        chipoutputbits = 12;
        outputbits = 12.0;
        ZLOG("ZORVEX|ZRVG3K97BASE|SetChipBitsMode|16bits mode");
    } else {
        cambits = chipoutputbits = 8;
        outputbits = 8.0;
        if (bits == 8) ZLOG("ZORVEX|ZRVG3K97BASE|SetChipBitsMode|8bits mode");
    }
    value56 = 1.0;
    pllratio = chipoutputbits == 8 ? PLL_8 : PLL_WIDE;
    UpdateParameters(handle);
    return 0;
}

uint32_t ZRVG3K97BASE::SetFocusSetting(void*, uint32_t x, uint32_t y) {
    ZLOG("ZORVEX|ZRVG3K97BASE|SetFocusSetting|SetFocusSetting focusCenterX=%d focusCenterY=%d", x, y);
    usb3shared::FocusWindow(*this);
    return 0;
}

// The two modes read different windows: the region in force is placed for
// the new mode's, so that what UpdateParameters sends next is that mode's
// window and timing.
uint32_t ZRVG3K97BASE::SetStreamMode(void* handle, uint8_t mode) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    ZLOG("ZORVEX|ZRVG3K97BASE|SetStreamMode|ZRVG3K97BASE SetStreamMode %d", mode);
    const uint8_t before = streammode;
    streammode = mode == 1 ? 1 : 0;
    if (streammode != before && onlySizeX != 0 && onlySizeY != 0) ReapplyRegion(handle);
    return TakeDepthInForce(handle);
}

uint32_t ZRVG3K97BASE::SetDDR(void* handle, double on) {
    std::lock_guard<std::recursive_mutex> lock(update_);
    camddr = static_cast<uint16_t>(usb3shared::Truncate(on));
    WriteFPGAReg(handle, k97::FPGA_DDR, camddr);
    return SetChipExposeTime(handle, camtime);
}

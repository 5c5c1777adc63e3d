#include "cameras/usb3/ZRVG3GK30M.h"

#include <cmath>

#include "cameras/usb3/ControlTable.h"
#include "cameras/usb3/GK30MPixelOrder.h"
#include "cameras/usb3/Usb3Requests.h"
#include "core/Log.h"
#include "transport/CMOSDLL.h"

namespace {

constexpr uint8_t CMD_INIT = 0xA0;
constexpr uint8_t CMD_EXPOSURE = 0xA3;
constexpr uint8_t CMD_GAIN = 0xA4;
constexpr uint8_t CMD_DEPTH = 0xA7;
constexpr uint8_t CMD_OFFSET = 0xA8;

constexpr double GK30M_SHORTEST_EXPOSURE_US = 50.0;
constexpr double LONGEST_EXPOSURE_US = 4294967295.0;

// Gain codes (a, b) by the gain's integer part.
struct GainCodes {
    uint16_t a, b;
};
constexpr GainCodes GAIN_TABLE[] = {
    {0, 8},  {1, 8},  {2, 8},  {3, 8},  {6, 8},  {7, 8},   {7, 10},  {7, 12},  {7, 14},
    {7, 17}, {7, 20}, {7, 24}, {7, 29}, {7, 34}, {7, 41},  {7, 50},  {7, 59},  {7, 71},
    {7, 86}, {7, 103}, {7, 123}, {7, 148}, {7, 177}, {7, 213}, {7, 255},
};
constexpr int32_t LAST_GAIN_ROW = int32_t(std::size(GAIN_TABLE)) - 1;

uint8_t hi(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v); }

// The integer part toward zero within [low, high]; what is not a number is low.
int64_t truncateWithin(double v, int64_t low, int64_t high) {
    if (!(v >= double(low))) return low;
    if (v >= double(high)) return high;
    return static_cast<int64_t>(v);
}

const ControlTable& gk30mControls() {
    using O = ControlTable::Offer;
    static const ControlTable table(
        {{CONTROL_BRIGHTNESS, O::All}, {CONTROL_CONTRAST, O::All},   {CONTROL_GAMMA, O::All},
         {CONTROL_GAIN, O::All},       {CONTROL_OFFSET, O::All},     {CONTROL_EXPOSETIME, O::All},
         {CONTROL_SPEED, O::All},      {CONTROL_BITSMODE, O::All},   {CONTROL_USBTRAFFIC, O::All},
         {CONTROL_COOLTEMP, O::All},   {CONTROL_COOLPWM, O::All},    {CONTROL_COOLPWMSET, O::All},
         {CONTROL_COOLER, O::All},     {CAM_BIN1X1MODE, O::All},     {CAM_BIN2X2MODE, O::All},
         {CAM_BITS8, O::All},          {CAM_BITS16, O::All},         {CONTROL_AMPV, O::All},
         {CONTROL_VCAM, O::All},       {CAM_SINGLEFRAME, O::All},    {CAM_LIVEFRAME, O::All}},
        {{CONTROL_BRIGHTNESS, -1.0, 1.0, 0.1},
         {CONTROL_CONTRAST, -1.0, 1.0, 0.1},
         {CONTROL_GAMMA, 0.0, 2.0, 0.1},
         {CONTROL_GAIN, 0.0, 24.0, 1.0},
         {CONTROL_OFFSET, 0.0, 870.0, 1.0},
         {CONTROL_EXPOSETIME, GK30M_SHORTEST_EXPOSURE_US, 3600000000.0, 1.0},
         {CONTROL_SPEED, 0.0, 1.0, 1.0},
         {CONTROL_BITSMODE, 8.0, 16.0, 8.0},
         {CONTROL_USBTRAFFIC, 0.0, 255.0, 1.0},
         {CONTROL_COOLER, -50.0, 50.0, 0.5},
         // The cooler takes a fixed power as the other cooled cameras do.
         {CONTROL_COOLPWMSET, 0.0, 255.0, 1.0}},
        {}, "ZORVEX|ZRVG3GK30M|IsChipHasFunction|IsChipHasFunction",
        "ZORVEX|ZRVG3GK30M|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
    return table;
}

}  // namespace

// No frame is dropped after a change: the start request that follows every
// one (RestartFrames) begins a whole frame of the settings in force.
ZRVG3GK30M::ZRVG3GK30M() {
    skipframes = 0;
    isautotemp = 0;
    camtime = 20000.0;
    camgain = 1.0;
    camoffset = 0.0;
    bulkinep = 0x81;
    intinlen = 64;
    ccdchipw = ccdchiph = 22.5;
    ccdpixelw = ccdpixelh = 11.0;
    ccdimagew = ccdimageh = camx = camy = GK30M_SIDE;
    cambits = 16;
    chipoutputbits = 8;
    camchannels = 1;
    camspeed = 0;
    usbtraffic = 0;
    streammode = 1;
    flagquit = 1;
}

uint32_t ZRVG3GK30M::SendCommand(void* handle, std::vector<uint8_t> block) {
    return vendTXD(handle, REQ_DEPTH, block.data(), static_cast<uint16_t>(block.size()));
}

uint32_t ZRVG3GK30M::InitChipRegs(void* handle) {
    ZLOG("ZORVEX|ZRVG3GK30M|InitChipRegs|InitChipRegs");
    readframes = 0;
    if (streammode == 1) camspeed = 1;
    ZLOG("ZORVEX|ZRVG3GK30M|InitChipRegs|InitChipRegs");
    cambits = DepthInForce();
    SendCommand(handle, {CMD_INIT, 0});
    // The whole image at bin 1: an exposure with no window call reads it.
    SetChipBinMode(handle, 1, 1);
    SetChipResolution(handle, 0, 0, ccdimagew, ccdimageh);
    return 0;
}

uint32_t ZRVG3GK30M::SetChipOffset(void* handle, double offset) {
    const int32_t v = static_cast<int32_t>(truncateWithin(offset, INT32_MIN, INT32_MAX));
    camoffset = offset;
    SendCommand(handle, {CMD_OFFSET, lo(uint32_t(v / 256)), lo(uint32_t(v - 256 * (v / 256))), 0, 0, 0});
    UpdateParameters(handle);
    return 0;
}

// A gain beyond the table sends its last row (a negative one the first).
uint32_t ZRVG3GK30M::SetChipGain(void* handle, double gain) {
    camgain = gain;
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipGain|  SetChipGain   START   gain = %f", gain);
    const GainCodes c = GAIN_TABLE[truncateWithin(gain, 0, LAST_GAIN_ROW)];
    SendCommand(handle, {CMD_GAIN, hi(c.a), lo(c.a), hi(c.b), lo(c.b), 0});
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipGain|  SetChipGain   END");
    return 0;
}

uint32_t ZRVG3GK30M::SetChipExposeTime(void* handle, double microseconds) {
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipExposeTime| SetChipExposeTime begin");
    camtime = microseconds < GK30M_SHORTEST_EXPOSURE_US || !std::isfinite(microseconds) ? GK30M_SHORTEST_EXPOSURE_US
                                                                                        : microseconds;
    const uint32_t v = static_cast<uint32_t>(truncateWithin(camtime, 0, int64_t(LONGEST_EXPOSURE_US)));
    std::vector<uint8_t> block = {CMD_EXPOSURE, lo(v >> 24), lo(v >> 16), hi(v), lo(v), 0};
    SendCommand(handle, block);
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipExposeTime|SetChipExposeTime data[0]=%x,data[1]=%x,data[2]=%x,data[3]=%x,"
         "data[4]=%x",
         block[0], block[1], block[2], block[3], block[4]);
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipExposeTime|SetChipExposeTime %f", camtime.load());
    return 0;
}

uint32_t ZRVG3GK30M::GetControlMinMaxStepValue(uint32_t controlId, double* min, double* max, double* step) {
    return gk30mControls().Limits(controlId, min, max, step);
}

uint32_t ZRVG3GK30M::IsChipHasFunction(uint32_t controlId) {
    ZLOG("ZORVEX|ZRVG3GK30M|IsChipHasFunction|IsChipHasFunction begin");
    return gk30mControls().Availability(*this, controlId);
}

uint32_t ZRVG3GK30M::SetChipUSBTraffic(void*, uint32_t traffic) {
    usbtraffic = traffic;
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipUSBTraffic|42 SetChipUSBTraffic %d", traffic);
    return 0;
}

// The new depth is stored before the request; while the stream runs the
// reader is set up for it at once, so that the next live read finds frames
// of the depth it expects.
uint32_t ZRVG3GK30M::SetChipBitsMode(void* handle, uint32_t bits) {
    uint8_t wide = 0;
    if (bits == 8) {
        cambits = 8;
        chipoutputbits = 12;
        outputbits = 8.0;
        ZLOG("ZORVEX|ZRVG3GK30M|SetChipBitsMode| 8bits mode");
    } else if (bits == 16) {
        chipoutputbits = 12;
        cambits = 16;
        // The stream's set-up sends 14-bit samples (UpdateParameters).
        outputbits = 14.0;
        wide = 1;
        ZLOG("ZORVEX|ZRVG3GK30M|SetChipBitsMode| 16bits mode");
    } else {
        cambits = 8;
        outputbits = 8.0;
    }
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipBitsMode|buf=%d,buf[1]=%d", CMD_DEPTH, wide);
    const uint32_t result = SendCommand(handle, {CMD_DEPTH, wide});
    if (isasylive == 1) {
        oldchipoutputbits = ~chipoutputbits;  // whatever the reader had, it is set up anew
        UpdateParameters(handle);
    }
    if (result != 0) {
        ZLOG("ZORVEX|ZRVG3GK30M|SetChipBitsMode| SetChipBitsMode");
        return result;
    }
    return 0;
}

// The region is checked in sensor pixels, so a binned region never passes
// the image's edge. The binning factors are part of the unchanged-region
// comparison: a binning change alone gives a new geometry.
uint32_t ZRVG3GK30M::SetChipResolution(void*, uint32_t x, uint32_t y, uint32_t xsize, uint32_t ysize) {
    const uint64_t xbin = camxbin, ybin = camybin;
    if ((uint64_t(x) + xsize) * xbin > ccdimagew || (uint64_t(y) + ysize) * ybin > ccdimageh) {
        ZLOG("ZORVEX|ZRVG3GK30M|SetChipResolution|x + xsize > %d || y + ysize > %d", ccdimagew, ccdimageh);
        return ZORVEX_ERROR;
    }
    if (x == lastx && y == lasty && xsize == lastxsize && ysize == lastysize && cambits == lastcambits &&
        camxbin == lastcamxbin && camybin == lastcamybin) {
        ZLOG("ZORVEX|ZRVG3GK30M|SetChipResolution|the resolution seems like the last time");
        return 0;
    }
    camx = xsize;
    camy = ysize;
    lastcambits = cambits;
    lastcamxbin = camxbin;
    lastcamybin = camybin;
    lastx = x;
    lasty = y;
    lastxsize = xsize;
    lastysize = ysize;
    roixsize = xsize * camxbin;
    roiysize = ysize * camybin;
    overScanStartX = overScanStartY = overScanSizeX = overScanSizeY = 0;
    totalp = readp = 1;
    onlyStartX = x;
    onlyStartY = y;
    onlySizeX = xsize;
    onlySizeY = ysize;
    isresolutionupdate = 1;
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipResolution|the real resolution is %dx%d", xsize, ysize);
    roixstart = x * camxbin;
    roiystart = y * camybin;
    chipoutputx = chipoutputy = 0;
    chipoutputsizex = chipoutputsizey = GK30M_SIDE;
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipResolution|42 chipoutputx=%d chipoutputy=%d chipoutputsizex=%d "
         "chipoutputsizey=%d",
         chipoutputx, chipoutputy, chipoutputsizex, chipoutputsizey);
    ZLOG("ZORVEX|ZRVG3GK30M|SetChipResolution|42 roixstart=%d roiystart=%d roixsize=%d roiysize=%d", roixstart,
         roiystart, roixsize, roiysize);
    return 0;
}

void ZRVG3GK30M::UpdateParameters(void* handle) {
    if (streammode != 1) return;
    if (chipoutputsizex == oldchipoutputsizex && chipoutputsizey == oldchipoutputsizey &&
        chipoutputbits == oldchipoutputbits && isasylive == 1) {
        return;
    }
    oldchipoutputsizex = chipoutputsizex;
    oldchipoutputsizey = chipoutputsizey;
    oldchipoutputbits = chipoutputbits;
    SelectWireDepth(handle);
    StartStream(handle);
    isasylive = 1;
}

void ZRVG3GK30M::SelectWireDepth(void* handle) {
    if (cambits == 8) {
        chipoutputbits = 8;
        ZLOG("ZORVEX|ZRVG3GK30M|UpdateParameters|8bits mode");
        SetFPGABitsMode(handle, 8);
    } else {
        chipoutputbits = 14;
        ZLOG("ZORVEX|ZRVG3GK30M|UpdateParameters|16bits mode");
        SetFPGABitsMode(handle, 16);
    }
}

// Single frames come from the same stream: it carries the depth asked for
// in single-frame mode too (there the reader is set up at the start).
uint32_t ZRVG3GK30M::BeginSingleExposure(void* handle) {
    if (streammode != 1) SelectWireDepth(handle);
    return ZRVG3COOLBASE::BeginSingleExposure(handle);
}

bool ZRVG3GK30M::RestartCameraFrame(void* handle) {
    uint8_t on = 1;
    vendTXD(handle, REQ_RUN, &on, 1);
    return true;
}

void ZRVG3GK30M::ReorderRawFrame() {
    if (cambits == 8) ZLOG("ZORVEX|ZRVG3GK30M|GetSingleFrame|8bits start 1x1");
    ZRVG3GK30MPixelReAlignment(rawarray, cambits, reorderscratch_);
}

// The reader is set up again with the next UpdateParameters.
void ZRVG3GK30M::ForgetSentSettings() {
    ZRVG3COOLBASE::ForgetSentSettings();
    oldchipoutputsizex = oldchipoutputsizey = oldchipoutputbits = 0;
}

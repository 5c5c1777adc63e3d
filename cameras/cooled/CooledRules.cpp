#include "cameras/cooled/CooledRules.h"

#include <vector>

#include "cameras/cooled/CooledFrames.h"
#include "cameras/usb3/Usb3SharedOps.h"
#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace cooled {
namespace {

using Offer = ControlTable::Offer;
using Range = ControlTable::Range;

std::vector<Range> ranges(double gainMax, double wbMin, double wbMax, double offsetMax, double speedMax) {
    return {{CONTROL_BRIGHTNESS, -1, 1, 0.1},  {CONTROL_CONTRAST, -1, 1, 0.1},   {CONTROL_WBRED, wbMin, wbMax, 1},
            {CONTROL_WBBLUE, wbMin, wbMax, 1}, {CONTROL_WBGREEN, wbMin, wbMax, 1}, {CONTROL_GAMMA, 0, 2, 0.1},
            {CONTROL_GAIN, 0, gainMax, 1},     {CONTROL_OFFSET, 0, offsetMax, 1}, {CONTROL_COOLPWM, 0, 255, 1},
            {CONTROL_COOLPWMSET, 0, 255, 1},   {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_SPEED, 0, speedMax, 1},
            {CONTROL_BITSMODE, 8, 16, 8},      {CONTROL_USBTRAFFIC, 0, 60, 1},   {CONTROL_COOLTEMP, -50, 50, 0.5},
            {CONTROL_COOLER, -50, 50, 0.5},    {CONTROL_DDR, 0, 1, 1}};
}

ControlTable limits(double gainMax, double wbMin, double wbMax, double offsetMax = 255, double speedMax = 1) {
    return ControlTable({}, ranges(gainMax, wbMin, wbMax, offsetMax, speedMax), {}, "",
                        "ZORVEX|cooled|GetControlMinMaxStepValue|GetControlMinMaxStepValue");
}

// Controls offered to every model; CAM_BAYERTYPE answers the pattern when
// `bayer` is set.
ControlTable offers(std::vector<uint32_t> ids, bool bayer, const char* log) {
    std::vector<ControlTable::Offered> offered;
    for (uint32_t id : ids) offered.push_back({id, Offer::All});
    if (bayer) offered.push_back({CAM_BAYERTYPE, Offer::Bayer});
    return ControlTable(offered, {}, {}, log, "");
}

}  // namespace

uint32_t SendOffset(ZRVBASE& c, void* handle, double offset) {
    c.camoffset = offset;
    c.LowLevelA8(handle, static_cast<uint16_t>(usb3shared::Truncate(offset * 16)), 0, 0, 0, 0, 0);
    return 0;
}

uint32_t ExposureField(double microseconds) {
    if (!(microseconds > 0)) return 0;
    if (microseconds >= double(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(microseconds);
}

uint32_t SendExposure(ZRVBASE& c, void* handle, double microseconds) {
    c.camtime = microseconds;
    c.LowLevelA3(handle, ExposureField(microseconds));
    c.isexposureupdate = 1;
    return 0;
}

uint32_t SendUSBTraffic(ZRVBASE& c, void* handle, uint32_t traffic) {
    if (c.IsChipHasFunction(CONTROL_USBTRAFFIC) != 0) return FAILED;
    c.usbtraffic = traffic;
    ZLOG("ZORVEX|cooled|SetChipUSBTraffic|SetChipUSBTraffic %d", traffic);
    c.LowLevelA5(handle, static_cast<uint8_t>(traffic));
    return 0;
}

uint32_t OfferedLimits(ZRVBASE& c, const ControlTable& limits, uint32_t controlId, double* min, double* max,
                       double* step) {
    if (c.IsChipHasFunction(controlId) == FAILED) return FAILED;
    return limits.Limits(controlId, min, max, step);
}

bool DDRStaysOn(const ZRVBASE& c, bool on, const char* name) {
    if (on || c.streammode == 1) return false;
    ZLOG("ZORVEX|%s|SetDDR|single frames are read from the DDR: it stays on", name);
    return true;
}

uint32_t SendDDR(ZRVBASE& c, void* handle, double on) {
    if (DDRStaysOn(c, on != 0, "cooled")) return 0;
    c.LowLevelA9(handle, on != 0 ? 255 : 0, 0);
    return 0;
}

// A live frame read after a gain change is dropped (the change flag).
uint32_t SendGain(ZRVBASE& c, void* handle, const GainBlock& block) {
    c.LowLevelA4Ex(handle, block.data());
    c.isgainupdate = 1;
    return 0;
}

uint32_t SetWhiteBalance(ZRVBASE& c, void* handle, double* channel, double value) {
    *channel = value;
    c.SetChipGain(handle, c.camgain);
    return 0;
}

uint32_t ChooseBins(ZRVBASE& c, uint32_t xbin, uint32_t ybin) {
    const uint64_t key = uint64_t(xbin) * 10 + ybin;
    uint32_t bin = 1;
    uint32_t control = CAM_BIN1X1MODE;
    if (key == 22 || key == 33 || key == 44) {
        bin = static_cast<uint32_t>(key / 11);
        control = CAM_BIN1X1MODE + bin - 1;
    }
    const uint32_t answer = c.IsChipHasFunction(control);
    if (answer == 0) c.camxbin = c.camybin = bin;
    return answer;
}

const ControlTable& LimitsA() {
    static const ControlTable table = limits(200, 10, 30);
    return table;
}

const ControlTable& LimitsB() {
    static const ControlTable table = limits(140, 10, 30);
    return table;
}

const ControlTable& TaloMonoLimits() {
    static const ControlTable table = limits(339, 1, 4000);
    return table;
}

const ControlTable& ListC() {
    static const ControlTable table =
        offers({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 44, 57, 58, 59, 60, 62, 63},
               true, "ZORVEX|ZRVK42C|IsChipHasFunction|IsChipHasFunction");
    return table;
}

const ControlTable& ListM() {
    static const ControlTable table =
        offers({0, 1, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 60, 62, 63}, true,
               "ZORVEX|ZRVK42M|IsChipHasFunction|IsChipHasFunction|controlID");
    return table;
}

// The TALO lists offer the GPS switch too: it decides whether live frames
// carry the GPS head, and a control a camera does not offer is refused.
const ControlTable& ListTaloC() {
    static const ControlTable table =
        offers({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 59, 60, 62},
               true, "ZORVEX|ZRVK58CTALO|IsChipHasFunction|IsChipHasFunction");
    return table;
}

const ControlTable& ListTaloM() {
    static const ControlTable table =
        offers({0, 1, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 36, 44, 48, 57, 58, 60, 62}, false,
               "ZORVEX|ZRVK58MTALO|IsChipHasFunction|IsChipHasFunction");
    return table;
}

const ControlTable& LaterLimits1Gain339() {
    static const ControlTable table = limits(339, 10, 30);
    return table;
}

const ControlTable& LaterLimits1Gain170() {
    static const ControlTable table = limits(170, 10, 30);
    return table;
}

const ControlTable& LaterLimits2() {
    static const ControlTable table = limits(703, 10, 30, 100, 3);
    return table;
}

const ControlTable& LaterList1() {
    static const ControlTable table =
        offers({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 44, 48, 57, 58, 59, 60}, true,
               "ZORVEX|cooled|IsChipHasFunction|IsChipHasFunction");
    return table;
}

// No colour controls: these models present themselves as mono.
const ControlTable& LaterList2() {
    static const ControlTable table =
        offers({0, 1, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 21, 22, 34, 35, 44, 48, 57, 58, 60}, false,
               "ZORVEX|cooled|IsChipHasFunction|IsChipHasFunction");
    return table;
}

}  // namespace cooled

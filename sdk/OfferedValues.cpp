#include "sdk/OfferedValues.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {

struct Range {
    double min, max, step;
};

// The controls SetZORVEXParam routes to a setter.
constexpr uint32_t SETTABLE[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST,       CONTROL_WBRED,          CONTROL_WBBLUE,
                                 CONTROL_WBGREEN,    CONTROL_GAMMA,          CONTROL_GAIN,           CONTROL_OFFSET,
                                 CONTROL_EXPOSETIME, CONTROL_SPEED,          CONTROL_BITSMODE,       CONTROL_USBTRAFFIC,
                                 CONTROL_DEROWNOISE, CONTROL_COOLPWMSET,     CONTROL_CFWORDER,       CONTROL_COOLER,
                                 CAM_GPSON,          CAM_IGNOREOVERSCANAREA, CONTROL_AUTOWHITEBALANCE, CONTROL_AECAGC,
                                 CONTROL_FOCUSCANDY, CONTROL_AMPV,           CONTROL_VCAM,           CONTROL_VIEWMODE,
                                 CONTROL_DDR,        CONTROL_LPMODE,         CONTROL_GUIDEMODE};

// Readings whose range, where the camera gives one, is the one they read in.
constexpr uint32_t RANGED_READINGS[] = {CONTROL_COOLTEMP, CONTROL_COOLPWM, CONTROL_CFWSLOTSNUM};

bool rangedReading(uint32_t controlId) {
    return std::find(std::begin(RANGED_READINGS), std::end(RANGED_READINGS), controlId) != std::end(RANGED_READINGS);
}

bool reportedRange(ZRVBASE& camera, uint32_t controlId, Range& r) {
    return ReportedRange(camera, controlId, &r.min, &r.max, &r.step);
}

bool available(ZRVBASE& camera, uint32_t controlId) { return camera.IsChipHasFunction(controlId) == 0; }

}  // namespace

bool HostControl(uint32_t controlId) {
    constexpr uint32_t HOST[] = {CONTROL_BRIGHTNESS,       CONTROL_CONTRAST, CONTROL_GAMMA,      CAM_IGNOREOVERSCANAREA,
                                 CONTROL_AUTOWHITEBALANCE, CONTROL_AECAGC,   CONTROL_FOCUSCANDY, CONTROL_AMPV,
                                 CONTROL_VCAM,             CONTROL_VIEWMODE, CONTROL_LPMODE};
    return std::find(std::begin(HOST), std::end(HOST), controlId) != std::end(HOST);
}

bool ControlTakesValues(uint32_t controlId) {
    return std::find(std::begin(SETTABLE), std::end(SETTABLE), controlId) != std::end(SETTABLE);
}

// The camera writes into NaNs: a number it leaves unwritten shows.
bool ReportedRange(ZRVBASE& camera, uint32_t controlId, double* min, double* max, double* step) {
    if (!ControlTakesValues(controlId) && !rangedReading(controlId)) return false;
    // A camera control, or a reading, the camera lacks (a cooler's on a
    // camera without one): SetZORVEXParam refuses the one, the other reads
    // nothing.
    if (!HostControl(controlId) && camera.IsChipHasFunction(controlId) == ZORVEX_ERROR) return false;
    Range r = {NAN, NAN, NAN};
    if (camera.GetControlMinMaxStepValue(controlId, &r.min, &r.max, &r.step) != 0) return false;
    if (std::isnan(r.step) || !(r.min <= r.max)) return false;
    *min = r.min;
    *max = r.max;
    *step = r.step;
    return true;
}

bool InsideReportedRange(ZRVBASE& camera, uint32_t controlId, double value) {
    Range r;
    if (!reportedRange(camera, controlId, r)) return true;
    return value >= r.min && value <= r.max;
}

bool BinModeOffered(ZRVBASE& camera, uint32_t xbin, uint32_t ybin) {
    if (xbin != ybin || xbin < 1 || xbin > 4) return camera.binsotherpairs;
    return available(camera, CAM_BIN1X1MODE + xbin - 1);
}

bool DepthOffered(ZRVBASE& camera, uint32_t bits) {
    if (bits == 8 && available(camera, CAM_BITS8)) return true;
    if (bits == 16 && available(camera, CAM_BITS16)) return true;
    Range r;
    if (!available(camera, CONTROL_BITSMODE) || !reportedRange(camera, CONTROL_BITSMODE, r) || !(r.step > 0)) {
        return false;
    }
    const double depth = bits;
    return depth >= r.min && depth <= r.max && std::fmod(depth - r.min, r.step) == 0;
}

#include "sdk/OfferedValues.h"

#include <cmath>

#include "sdk/ZRVBASE.h"
#include "zorvex.h"

namespace {

struct Range {
    double min, max, step;
};

// False when the camera answers no range, or answers one without writing
// numbers (the outputs start as NaN).
bool reportedRange(ZRVBASE& camera, uint32_t controlId, Range& r) {
    r = {NAN, NAN, NAN};
    if (camera.GetControlMinMaxStepValue(controlId, &r.min, &r.max, &r.step) != 0) return false;
    return r.min <= r.max;
}

bool available(ZRVBASE& camera, uint32_t controlId) { return camera.IsChipHasFunction(controlId) == 0; }

}  // namespace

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

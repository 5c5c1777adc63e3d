// What the USB2 camera classes' control tables share: the controls every
// model offers, the ranges alike on every model, and the helpers the tables
// are written with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "zorvex.h"

namespace usb2 {

inline bool among(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// An availability answer: 0 offered, 0xFFFFFFFF not.
inline uint32_t offered(bool yes) { return yes ? 0 : 0xFFFFFFFFu; }

inline void setRange(double* min, double* max, double* step, double lo, double hi, double by) {
    if (min != nullptr) *min = lo;
    if (max != nullptr) *max = hi;
    if (step != nullptr) *step = by;
}

// Offered by every USB2 CMOS model.
inline bool offeredByEveryModel(uint32_t controlId) {
    switch (controlId) {
        case CONTROL_GAIN:
        case CONTROL_EXPOSETIME:
        case CONTROL_SPEED:
        case CONTROL_USBTRAFFIC:
        case CAM_BIN1X1MODE:
        case CAM_BIN2X2MODE:
        case CAM_BITS8:
        case CONTROL_VCAM:
        case CAM_SINGLEFRAME:
        case CAM_LIVEFRAME:
            return true;
        default:
            return false;
    }
}

// The ranges every model has alike; false for another control.
inline bool rangeOfEveryModel(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_EXPOSETIME:
            setRange(min, max, step, 1, 3.6e9, 1);
            return true;
        case CONTROL_SPEED:
            setRange(min, max, step, 0, 2, 1);
            return true;
        default:
            return false;
    }
}

// The ranges of the models that offer the control: the depth, 8 or 16, the
// guide-mode switch and the row-noise filter's; false for another control.
inline bool rangeWhereOffered(uint32_t controlId, double* min, double* max, double* step) {
    switch (controlId) {
        case CONTROL_BITSMODE:
            setRange(min, max, step, 8, 16, 8);
            return true;
        case CONTROL_GUIDEMODE:
        case CONTROL_DEROWNOISE:
            setRange(min, max, step, 0, 1, 1);
            return true;
        default:
            return false;
    }
}

}  // namespace usb2

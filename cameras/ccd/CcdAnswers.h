// How the CCD classes answer through their out-parameters: a control's
// range, a frame's size; a null destination is skipped.
#pragma once

#include <cstdint>

namespace ccd {

// The answer of a refused or failed call.
constexpr uint32_t FAILED = 0xFFFFFFFFu;

inline void SetRange(double* min, double* max, double* step, double lo, double hi, double by) {
    if (min != nullptr) *min = lo;
    if (max != nullptr) *max = hi;
    if (step != nullptr) *step = by;
}

// A camera with one output depth takes that depth and refuses the others.
inline uint32_t OnlyDepth(uint32_t bits, uint32_t delivered) { return bits == delivered ? 0 : FAILED; }

inline void Put(uint32_t* destination, uint32_t value) {
    if (destination != nullptr) *destination = value;
}

}  // namespace ccd

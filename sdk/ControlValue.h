// Integer forms of a control's double value. Callers may pass anything, NaN
// and values far outside the target type included; the value is clamped into
// the type's range first (NaN counts as 0), so the conversion is always
// defined, then truncated toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <class T>
T TruncateControlValue(double value) {
    static_assert(std::numeric_limits<T>::is_integer, "integer targets only");
    if (std::isnan(value)) return 0;
    // Bounds as doubles: the upper one of 64-bit types rounds up to 2^63 or
    // 2^64, which is itself out of range, hence >=.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= lowest) return std::numeric_limits<T>::min();
    if (value >= highest) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

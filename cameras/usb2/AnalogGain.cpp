#include "cameras/usb2/AnalogGain.h"

#include <cmath>
#include <iterator>

namespace usb2 {

AnalogFactor BestAnalogFactor(double total) {
    constexpr double UNUSABLE = 10000;
    if (!std::isfinite(total) || total < 0) total = 0;
    AnalogFactor best{static_cast<uint32_t>(std::size(ANALOG_FACTORS) - 1), 0, 0};
    double bestError = INFINITY;
    for (uint32_t i = 0; i < std::size(ANALOG_FACTORS); ++i) {
        const double b = ANALOG_FACTORS[i];
        double d = std::trunc(total / b);
        const double e = std::trunc((total / b - d) * 32);
        if (d > 3 || d == 0) d = UNUSABLE;
        const double error = std::fabs((d + e / 32) * b - total);
        if (error < bestError) {
            bestError = error;
            best = {i, static_cast<uint32_t>(std::min(d, 3.0)), static_cast<uint32_t>(e)};
        }
    }
    return best;
}

}  // namespace usb2

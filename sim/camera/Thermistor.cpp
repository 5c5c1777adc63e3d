#include "sim/camera/Thermistor.h"

#include <algorithm>
#include <cmath>

namespace sim::thermistor {
namespace {

constexpr double kKelvin = 273.15;

double degreesFromKiloOhm(double r) {
    const double l = std::log(std::clamp(r, 1.0, 400.0));
    return 1.0 / (0.002679 + 2.91e-4 * l + 4.28e-7 * l * l * l) - kKelvin;
}

}  // namespace

double degreesFromMv(double mv) { return degreesFromKiloOhm(33.0 / (mv / 1000.0 + 1.625) - 10.0); }

// The resistance falls as the temperature rises: bisect on it.
double mvFromDegrees(double degrees) {
    degrees = std::clamp(degrees, -50.0, 50.0);
    double lo = 1.0, hi = 400.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        if (degreesFromKiloOhm(mid) > degrees) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 33000.0 / ((lo + hi) / 2 + 10.0) - 1625.0;
}

int16_t countsFromDegrees(double degrees) { return static_cast<int16_t>(std::trunc(mvFromDegrees(degrees) / kMvPerCount)); }

double degreesFromCounts(int16_t counts) { return degreesFromMv(counts * kMvPerCount); }

}  // namespace sim::thermistor

// The sensor thermistor of the cooled USB2 and CCD cameras as their firmware
// reports it: a reading r of 1.024 mV per count, r = trunc(mV / 1.024), on a
// divider of 33 V/kOhm against 10 kOhm (mV = 33000 / (R + 10) - 1625), the
// resistance following 1/T = 0.002679 + 2.91e-4 ln R + 4.28e-7 ln^3 R.
#pragma once

#include <cstdint>

namespace sim::thermistor {

constexpr double kMvPerCount = 1.024;

double degreesFromMv(double mv);
double mvFromDegrees(double degrees);  // -50..50
int16_t countsFromDegrees(double degrees);
double degreesFromCounts(int16_t counts);

}  // namespace sim::thermistor

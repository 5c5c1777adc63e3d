#include "sim/camera/CameraCooler.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kStepMs = 100;     // integration step of the regulated loop
constexpr double kGainPerDegree = 50;  // proportional power per degree of error
constexpr double kTargetZero = 0.7;
constexpr double kMaxPower = 255;

}  // namespace

CameraCooler::CameraCooler(double nowMs) : lastMs_(nowMs) {}

double CameraCooler::regulatedPower() const {
    const double feedForward = (kAmbient - target_) / kFullPowerDrop * kMaxPower;
    return std::clamp(feedForward + kGainPerDegree * (temperature_ - target_), 0.0, kMaxPower);
}

// Exact for a fixed power; the regulated loop re-chooses its power every step.
void CameraCooler::advance(double nowMs) {
    while (lastMs_ < nowMs) {
        const double dt = std::min(kStepMs, nowMs - lastMs_);
        if (regulated_) power_ = regulatedPower();
        const double settled = kAmbient - power_ / kMaxPower * kFullPowerDrop;
        temperature_ = settled + (temperature_ - settled) * std::exp(-dt / kTauMs);
        lastMs_ += dt;
    }
}

void CameraCooler::setMode(const uint8_t* data, uint32_t length, double nowMs) {
    if (length < 2) return;
    advance(nowMs);
    regulated_ = data[0] == 1;
    if (!regulated_) power_ = std::min(kMaxPower, data[1] * 2.0);
}

void CameraCooler::setTarget(const uint8_t* data, uint32_t length, double nowMs) {
    if (length < 3) return;
    advance(nowMs);
    const double magnitude = (data[1] << 8 | data[2]) / 10.0;
    target_ = data[0] == 1 ? kTargetZero - magnitude : kTargetZero + magnitude;
}

void CameraCooler::regulate(double targetDegrees, double nowMs) {
    advance(nowMs);
    target_ = targetDegrees;
    regulated_ = true;
}

void CameraCooler::drive(double power, double nowMs) {
    advance(nowMs);
    regulated_ = false;
    power_ = std::clamp(power, 0.0, kMaxPower);
}

void CameraCooler::read(uint8_t* reply, uint32_t length, double nowMs) {
    advance(nowMs);
    const long tenths = std::lround(std::fabs(temperature_) * 10);
    const uint8_t bytes[4] = {static_cast<uint8_t>(temperature_ < 0 && tenths != 0 ? 1 : 0),
                              static_cast<uint8_t>(tenths >> 8), static_cast<uint8_t>(tenths),
                              static_cast<uint8_t>(std::lround(power_))};
    for (uint32_t i = 0; i < length && i < 4; ++i) reply[i] = bytes[i];
}

double CameraCooler::temperature(double nowMs) {
    advance(nowMs);
    return temperature_;
}

double CameraCooler::power(double nowMs) {
    advance(nowMs);
    return power_;
}

}  // namespace sim

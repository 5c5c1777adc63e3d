// The cooler of a simulated camera: a first-order thermal model. The sensor
// temperature moves toward ambient minus what the cooler power pulls
// (full power: kFullPowerDrop degrees) with time constant kTauMs of the
// platform clock. In regulated mode the firmware sets the power itself
// (feed-forward plus proportional term) to hold the target.
#pragma once

#include <cstdint>

namespace sim {

class CameraCooler {
public:
    static constexpr double kAmbient = 20.0;
    static constexpr double kFullPowerDrop = 45.0;
    static constexpr double kTauMs = 20000.0;

    explicit CameraCooler(double nowMs);

    // Request 0xF4: [1, 0] regulate to the target, [0, p] fixed power p (0..127, half scale).
    void setMode(const uint8_t* data, uint32_t length, double nowMs);
    // Request 0xF3: [sign, magnitude high, low]: 0.7 degrees minus (sign 1) or plus tenths.
    void setTarget(const uint8_t* data, uint32_t length, double nowMs);
    // Regulates toward a target in degrees; or drives at a fixed power (0..255).
    void regulate(double targetDegrees, double nowMs);
    void drive(double power, double nowMs);
    // Request 0xF2 reply: [sign, tenths high, low, power 0..255].
    void read(uint8_t* reply, uint32_t length, double nowMs);

    double temperature(double nowMs);
    double power(double nowMs);

private:
    void advance(double nowMs);
    double regulatedPower() const;

    double temperature_ = kAmbient;
    double power_ = 0;  // 0..255
    double target_ = kAmbient;
    bool regulated_ = false;
    double lastMs_;
};

}  // namespace sim

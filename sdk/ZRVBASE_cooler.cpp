// Host-driven cooler regulation of the older cameras: one incremental PID
// step per call, errors in millivolts of the temperature sensor.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Log.h"
#include "sdk/ZRVBASE.h"

namespace {
constexpr double MV_PER_COUNT = 1.024;  // temperature sensor scale
constexpr double SMALL_ERROR_MV = 10;   // within it the derivative weight is divided, not multiplied
constexpr uint8_t COOLER_FLAG = 0xFF;
}  // namespace

// Calls alternate between a sensor read and a regulation phase, and every
// second regulation phase updates the drive: read every 2nd call, update
// every 4th. A CCD readout in progress skips the call but not the toggle.
void ZRVBASE::ControlCamTemp(void* handle, double maxpwm) {
    tempreadphase = tempreadphase == 0 ? 1 : 0;
    ZLOG("ZORVEX|ZRVBASE|ControlCamTemp|ControlCamTemp");
    if (isreadingout == 1) return;
    if (tempreadphase == 1) {
        currentmV = readTempSensorRaw(handle) * MV_PER_COUNT;
        currentTEMP = mVToDegree(currentmV);
        return;
    }
    pidupdatephase = pidupdatephase == 0 ? 1 : 0;
    if (pidupdatephase == 1) return;

    const double e = currentmV - degreeToMV(targetTEMP);
    piderror = e;
    const double e1 = pidlasterror, e2 = pidpreverror;
    const double Kp = pidKp, Ti = pidTi, Td = pidTd;
    // A non-positive integral time (possible only from a model constructor:
    // TestPIDParas refuses it) drops the integral term instead of dividing by it.
    const double integral = Ti > 0 ? 4 / Ti : 0;
    const double A = Kp * (1 + integral + Td * 0.25);
    const double C = Kp * Td * 0.25;
    const double B = (e > SMALL_ERROR_MV || e < -SMALL_ERROR_MV) ? Kp * (1 + Td * 2 * 0.25) : Kp / (1 + Td * 2 * 0.25);
    double pwm = currentPWM + A * e - B * e1 + C * e2;
    pidpreverror = e1;
    pidlasterror = e;

    // A non-finite drive (from non-finite coefficients or readings) is sent as 0.
    if (!std::isfinite(pwm)) pwm = 0;
    if (pwm > maxpwm) pwm = maxpwm;
    if (pwm < 0) pwm = 0;
    currentPWM = pwm;
    sendCoolerCommand(handle, static_cast<uint8_t>(std::min(pwm, 255.0)), COOLER_FLAG);
}

// The integral time divides the error: zero, negative or NaN is refused and
// the coefficients stay as they were; so is any coefficient that is not
// finite, which would make every drive step NaN.
uint32_t ZRVBASE::TestPIDParas(void*, double p, double i, double d) {
    if (!(i > 0)) {
        ZLOG("ZORVEX|ZRVBASE|TestPIDParas|integral time %f refused", i);
        return ZORVEX_ERROR;
    }
    if (!std::isfinite(p) || !std::isfinite(i) || !std::isfinite(d)) {
        ZLOG("ZORVEX|ZRVBASE|TestPIDParas|coefficients %f %f %f refused", p, i, d);
        return ZORVEX_ERROR;
    }
    pidKp = p;
    pidTi = i;
    pidTd = d;
    return 0;
}

// One status packet: byte 3 the drive, bytes 1..2 the sensor value (signed,
// big-endian). The outputs are only meaningful when the read answers 0.
uint32_t ZRVBASE::ReadCoolerStatus(void* handle, double* temperature, double* pwm) {
    std::vector<uint8_t> packet(std::max<uint32_t>(intinlen, 4), 0);
    const uint32_t result = iRXD_Ex(handle, packet.data(), intinlen, static_cast<uint8_t>(intinep));
    const int16_t raw = static_cast<int16_t>((packet[1] << 8) | packet[2]);
    if (pwm != nullptr) *pwm = packet[3];
    if (temperature != nullptr) *temperature = mVToDegree(raw * MV_PER_COUNT);
    return result;
}

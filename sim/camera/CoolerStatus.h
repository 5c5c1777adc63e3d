// The status packet the cooled USB2 and CCD cameras answer on 0x81: bytes
// 1-2 the thermistor (signed, big-endian), byte 3 the drive inverted on
// 0..127, byte 9 the wheel's position from 1 (0 while it moves).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/camera/CameraCooler.h"
#include "sim/camera/CameraFilterWheel.h"
#include "sim/camera/Thermistor.h"

namespace sim {

inline void putCoolerStatus(std::vector<uint8_t>& status, CameraCooler& cooler, const CameraFilterWheel& wheel,
                            double nowMs) {
    if (status.size() < 10) return;
    const int16_t counts = thermistor::countsFromDegrees(cooler.temperature(nowMs));
    status[1] = static_cast<uint8_t>(static_cast<uint16_t>(counts) >> 8);
    status[2] = static_cast<uint8_t>(counts);
    status[3] = static_cast<uint8_t>(127 - static_cast<int>(cooler.power(nowMs) / 2));
    status[9] = wheel.moving(nowMs) ? 0 : static_cast<uint8_t>(wheel.position() - '0');
}

}  // namespace sim

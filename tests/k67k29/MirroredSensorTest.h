// What the K67 and K29 tests share: the vendor requests they look for in the
// simulated camera's log and the clock speed-up of their frame tests.
#pragma once

#include <cstdint>

namespace mirroredtest {

constexpr uint8_t SENSOR_WRITE = 0xB8, FPGA_WRITE = 0xB9, SENSOR_BURST = 0xBA;
constexpr double FAST = 20;

}  // namespace mirroredtest

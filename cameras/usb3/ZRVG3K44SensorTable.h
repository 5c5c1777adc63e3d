// The sensor table of ZRVG3K44BASE: a register image written to registers
// 0..255 in order, then register pairs in list order.
#pragma once

#include <cstdint>

struct K44SensorPair {
    uint8_t reg;
    uint8_t value;
};

constexpr uint32_t K44_SENSOR_IMAGE_BYTES = 256;
constexpr uint32_t K44_SENSOR_PAIR_COUNT = 62;

extern const uint8_t K44_SENSOR_IMAGE[K44_SENSOR_IMAGE_BYTES];
extern const K44SensorPair K44_SENSOR_PAIRS[K44_SENSOR_PAIR_COUNT];

// The main FPGA registers (request 0xB9) that several USB3 bases write with
// one meaning, and the unit the camera's DDR level counts in.
#pragma once

#include <cstdint>

constexpr uint16_t REG_PULSE = 1;
constexpr uint16_t REG_BITS = 2;   // 1: 16-bit samples
constexpr uint16_t REG_AMPV = 8;
constexpr uint16_t REG_CLOCK = 11;
constexpr uint16_t REG_DDR = 30;   // 1: DDR on
constexpr uint16_t REG_RUN = 35;
constexpr uint16_t REG_MODE = 36;  // 1 single shot, 0 live
constexpr uint16_t REG_40 = 40;
constexpr uint16_t REG_LONG = 54;

// The DDR level counts units of this many bytes.
constexpr uint32_t DDR_UNIT = 2048;

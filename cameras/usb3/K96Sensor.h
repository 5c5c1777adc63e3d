// What ZRVG3K96BASE and ZRVG3K96COOLBASE share about their sensor: the
// registers both write, the high-gain switch and the frame geometry; and the
// slow clock of ZRVG3K96BASE's long lines (microseconds per clock).
#pragma once

#include <cstdint>

// Sensor registers (one byte each).
constexpr uint16_t K96_REG_CONVERSION = 0x3009;
constexpr uint16_t K96_REG_GAIN = 0x3014;
constexpr uint16_t K96_REG_WINDOW_MODE = 0x3007;
constexpr uint8_t K96_WINDOW_MODE = 0x40;
constexpr uint16_t K96_REG_WINDOW_Y = 0x303C;  // then height, x and width, two bytes each

// Gain codes above K96_HIGH_GAIN_ABOVE switch to high conversion and are
// sent less K96_HIGH_GAIN_SHIFT.
constexpr uint32_t K96_HIGH_GAIN_ABOVE = 32;
constexpr int32_t K96_HIGH_GAIN_SHIFT = 18;

// Geometry.
constexpr uint32_t K96_LEAD_ROWS = 16;
constexpr uint32_t K96_LIVE_WINDOW_EXTRA_ROWS = 19;
constexpr uint32_t K96_LIVE_WINDOW_EXTRA_COLUMNS = 4;
constexpr uint32_t K96_LIVE_EXTRA_ROWS = 32;
constexpr uint32_t K96_FULL_WINDOW_ROWS = 1099;
constexpr uint32_t K96_FULL_WINDOW_COLUMNS = 1924;
constexpr uint32_t K96_FULL_COLUMNS = 1928;
constexpr uint32_t K96_FULL_ROWS = 1112;
constexpr uint32_t K96_VMAX_OVER_ROWS = 32;

constexpr double K96_T_SLOW = 0.11596723925491048;

// The sensor registers and integration limits several USB2 CMOS camera
// classes share, named once per register map: REG8_ for the sensors with
// one-byte register numbers (1280 x 1024, 2592 x 1944), REG16_ for those
// with two-byte numbers (1280 x 960, 728 x 512).
#pragma once

#include <cstdint>

namespace usb2 {

constexpr uint16_t REG8_ROW = 1, REG8_COLUMN = 2, REG8_HEIGHT = 3, REG8_WIDTH = 4, REG8_BLANKING = 5;
constexpr uint16_t REG8_INTEGRATION = 9, REG8_SHUTTER_DELAY = 12, REG8_ROW_MODE = 34, REG8_COLUMN_MODE = 35;
constexpr uint16_t REG8_GAIN = 0x35;
constexpr uint16_t MAX_SENSOR_ROWS = 15000;  // integration rows at most, one-byte sensors

constexpr uint16_t REG16_LINE_LENGTH = 0x300C, REG16_INTEGRATION = 0x3012;
constexpr uint32_t MAX_SHORT_ROWS = 65000;  // integration rows at most, two-byte sensors

}  // namespace usb2

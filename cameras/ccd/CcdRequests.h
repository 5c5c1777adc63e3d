// The streamed CCD cameras' requests and bulk commands, named once.
#pragma once

#include <cstdint>

namespace ccd {

constexpr uint8_t VREQ_READ_MEMORY = 0xCA;      // IN 64 bytes, wValue 0, wIndex the offset
constexpr uint8_t VREQ_CFW_ORDER_ASCII = 0xD0;  // OUT ['0'..'8']
constexpr uint8_t VREQ_CFW_ORDER = 0xC1;        // OUT [n]
constexpr uint8_t VREQ_OLED_I2C = 0xBB;         // OUT wValue 0x78, [0xAF on / 0xAE off]
constexpr uint16_t OLED_ADDRESS = 0x78;
constexpr uint8_t OLED_ON = 0xAF, OLED_OFF = 0xAE;
// Bulk OUT commands, by their first byte.
constexpr uint8_t CCDCMD_STOP_EXPOSURE = 0x00;
constexpr uint8_t CCDCMD_SET_PWM = 0x01;
constexpr uint8_t CCDCMD_SET_TARGET_MV = 0x02;
constexpr uint8_t CCDCMD_SERIAL_PARAM = 0x31;
constexpr uint8_t CCDCMD_TRIGGER = 0xFE;
constexpr uint8_t CCDCMD_ABORT_READOUT = 0xFF;
constexpr uint8_t SERIAL_TRAILER[5] = {0xEE, 0x44, 0x88, 0x00, 0x33};

}  // namespace ccd

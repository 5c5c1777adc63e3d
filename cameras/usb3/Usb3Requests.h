// The vendor requests (bRequest) the USB3 camera firmware answers, one name
// each. The simulated camera keeps its own copy (sim/Usb3Wire.h).
#pragma once

#include <cstdint>

constexpr uint8_t REQ_SENSOR_WRITE = 0xB8;    // one sensor register: wValue bank, wIndex address
constexpr uint8_t REQ_FPGA_WRITE = 0xB9;      // main FPGA register file, value in wValue
constexpr uint8_t REQ_DDR_LEVEL = 0xBC;       // FPGA read; index DDR_LEVEL_INDEX is the DDR fill level
constexpr uint16_t DDR_LEVEL_INDEX = 4;
constexpr uint8_t REQ_FPGA_AUX_WRITE = 0xBD;  // second FPGA register file
constexpr uint8_t REQ_GUIDE = 0xC0;           // guide relays
constexpr uint8_t REQ_CFW_ORDER = 0xC1;       // filter wheel order
constexpr uint8_t REQ_FIRMWARE_VERSION = 0xC2;
constexpr uint16_t FIRMWARE_VERSION_BYTES = 10;  // what it answers
constexpr uint8_t REQ_CFW_REPLY = 0xC3;       // filter wheel answer
constexpr uint8_t REQ_CLOCK = 0xC8;           // sensor clock byte
constexpr uint8_t REQ_SENSOR_BURST = 0xBA;    // 0x02, a sensor register, then its values
// Byte 0 holds the sensor while its timing changes; byte 1 lets it run
// (the release, which also starts the stream).
constexpr uint8_t REQ_RUN = 0xD0;
constexpr uint8_t REQ_DEPTH = 0xD1;           // 1 = 16-bit samples
constexpr uint8_t REQ_LONG_EXPOSURE = 0xF0;   // the firmware's long-exposure block
constexpr uint8_t REQ_AMPLIFIER = 0xF1;       // amplifier switch byte
constexpr uint8_t REQ_COOLER_READ = 0xF2;
constexpr uint8_t REQ_COOLER_TARGET = 0xF3;
constexpr uint8_t REQ_COOLER_MODE = 0xF4;
constexpr uint8_t REQ_WB_GREEN_FIRST = 0xF5;  // white balance: first green
constexpr uint8_t REQ_WB_BLUE = 0xF6;
constexpr uint8_t REQ_WB_RED = 0xF7;
constexpr uint8_t REQ_WB_GREEN = 0xF8;

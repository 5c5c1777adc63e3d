// What the 5544 x 3684 cameras take and send on the wire: the sensor's bank
// and the registers the simulated camera decodes, the FPGA registers the
// family uses on its own, and the frame the camera sends. The simulated
// camera keeps its own copy (sim/usb3/K97Wire.h).
#pragma once

#include <cstdint>

namespace k97 {

constexpr uint16_t SENSOR_BANK = 0x81;  // wValue of every sensor write
constexpr uint16_t SENSOR_GATE = 0;     // the camera streams while it is 0
constexpr uint16_t SENSOR_DEPTH = 4;    // 4..7: one of the two depth sets
constexpr uint8_t DEPTH_8[] = {0, 1, 0x20, 0x50};
constexpr uint8_t DEPTH_12[] = {0, 3, 0x30, 0x50};
// The live readout window, 16-bit values low byte first.
constexpr uint16_t SENSOR_CROP_START = 111, SENSOR_CROP_MARGIN = 113;

constexpr uint16_t FPGA_WIDE = 2;  // 1: 16-bit samples
constexpr uint16_t FPGA_CLOCK = 11;
constexpr uint8_t CLOCK_8 = 1, CLOCK_WIDE = 2;  // 0.02 us and 0.04 us a clock
constexpr uint16_t FPGA_DDR = 30;
constexpr uint16_t FPGA_MODE = 36;  // 1 single shot, 0 live

// Every row is OUTPUT_COLUMNS samples with the image from FIRST_COLUMN on
// and FIRST_ROW down; a single shot has SINGLE_ROWS rows, a live frame
// READ_ROWS less twice the crop margin, plus FIRST_ROW.
constexpr uint32_t OUTPUT_COLUMNS = 5640;
constexpr uint32_t SINGLE_ROWS = 3710;
constexpr uint32_t READ_ROWS = 3692;
constexpr uint32_t FIRST_COLUMN = 96, FIRST_ROW = 18;
// The DDR level counts units of this many bytes.
constexpr uint32_t DDR_UNIT = 1024;

}  // namespace k97

// The simulated sensor families of the uncooled cameras with 16-bit sensor
// register addresses, each shared by the models built on it
// (sim/UncooledSensorCameras.h).
#pragma once

#include <memory>

#include "sim/usb3/Usb3Family.h"

namespace sim {

// 3056 x 2048 sensor: window 0x319C.. (x, width, y, height), 16 lead rows,
// clock 1/55 us, long exposures of count + 1 frames (0x3041/0x3042).
std::shared_ptr<const Usb3Family> k80Family();
// The cooled cameras' 3056 x 2048 sensor: frames as above, timed by the
// FPGA (VMAX 22..25 x HMAX 26..29 counts, clock by register 11), single
// shots of two frames into DDR memory.
std::shared_ptr<const Usb3Family> k80CoolFamily();
// 1920 x 1200 sensor: window 0x3038.. (y, height, x, width), 29 lead rows
// and 16 lead columns, clock 0.009998 us; long exposures stretch the line.
std::shared_ptr<const Usb3Family> k11Family();
// 1280 x 960 sensor: the same window registers, 24 lead rows, clock 6.25 ns.
std::shared_ptr<const Usb3Family> k25Family();
// The cooled camera's 1280 x 960 sensor: frames as above, timed by the FPGA
// (clock 6.25 ns for register 11 = 1); its single frames come from the stream.
std::shared_ptr<const Usb3Family> k25CoolFamily();
// 1920 x 1080 sensor: window 0x303C.. (y, height, x, width), 16 lead rows,
// clock 0.0058 us or twenty times slower (0xC8 byte 0), depth by FPGA
// register 2, standby at 0x3000.
std::shared_ptr<const Usb3Family> k96Family();
// The cooled camera with the same sensor: its window and frame, timed by the
// FPGA (clock 1/75 us), depth by the 0xD1 flag, frames always streamed.
std::shared_ptr<const Usb3Family> k96CoolFamily();
// The 4656 x 3522 sensor with 16-bit registers (two data bytes, low first):
// see sim/usb3/K94Family.cpp.
std::shared_ptr<const Usb3Family> k94Family();

}  // namespace sim

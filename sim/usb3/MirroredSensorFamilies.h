// The simulated FPGA-timed large sensors whose sensor writes the FPGA
// mirrors: the 6088 x 4052 sensor (type 4048) and the 5056 x 3358 one
// (type 4051). Both take single-byte sensor writes (0xB8, wValue 2) and
// bursts (0xBA: 0x02, first register, values), frame the rows of FPGA
// registers 45/46 at the sensor's full width, and read the sensor from the
// crop start row on. Samples are 16-bit with 14 significant bits when FPGA
// register 2 is 1, else 8-bit. The frame period is VMAX (22..25) x HMAX
// (26..29) clock counts, times the sleep frames (56/57, at least two) while
// register 54 marks a long exposure; register 11 selects the clock. The
// sensor exposes from its shutter line in the first of those frames. Single
// shots land in the DDR (2048-byte units, one frame per shot); stopping the
// run while streaming drops the runs not yet sent.
#pragma once

#include <memory>

#include "sim/usb3/Usb3Camera.h"
#include "sim/usb3/Usb3Family.h"

namespace sim {

// Crop start row at sensor 16/17, shutter at 4/5 in pairs of lines from the
// fifth line; clock 3 -> 1/33.3 us. A single shot's
// image starts at frame column 0, row 76 with sensor pixel (0, crop start
// row); the stream shows the sensor's effective area, from frame column 54,
// row 104 with sensor pixel (56, crop start row + 28).
std::shared_ptr<const Usb3Family> k67Family();
// Crop start row at sensor 8/9, shutter line at 6/7; clock 2 -> 0.02 us, 3 -> 1/33.33 us. A
// single shot's image starts at frame column 0, row 12 with sensor pixel
// (0, crop start row); the stream shows the sensor's effective area, from
// frame column 4, row 70 with sensor pixel (4, crop start row + 58).
std::shared_ptr<const Usb3Family> k29Family();

// The cooled colour camera of type 4048 or 4051 with its filter wheel; null
// for another type.
std::shared_ptr<Usb3Camera> makeMirroredSensorCamera(uint32_t typeCode);

}  // namespace sim

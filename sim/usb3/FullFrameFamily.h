// The simulated cooled full-frame colour cameras (types 4043/4068 with a
// 7400-column readout, 4053/4074 with 6056 columns). The FPGA times the
// sensor: frame period VMAX (22..25) x HMAX (26..29) clock counts of the
// clock FPGA register 11 chooses (only 2, 1/37.5 us, runs), times the sleep
// frames (56/57, at least two) while register 54 marks a long exposure; the
// sensor exposes from its shutter line (sensor registers 6/7) in the first
// of those frames. Samples are 16-bit when FPGA
// register 2 is 1, with 14 significant bits. A row is the row length in
// FPGA registers 47/48 (16-byte units); the first 4 columns and 48 rows of
// every readout are overscan (zeros). Live frames have the rows of 45/46 and
// start at the sensor's crop start row (sensor registers 8/9, wValue 2);
// single shots read the family's whole readout into the DDR memory. The
// 7400-column cameras have humidity and pressure sensors (information
// request 0xD5: items 2 and 7 present, readings 46.60 % and 1013.3 hPa in
// items 1 and 8).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

// Null for a type code outside these families.
std::shared_ptr<Usb3Camera> makeFullFrameCamera(uint32_t typeCode);

}  // namespace sim

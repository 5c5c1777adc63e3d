// The simulated families of the cooled USB3 cameras with a filter-wheel port
// (sim/usb3/CooledSensorCameras.h builds their models).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Family.h"

namespace sim {

// 2048 x 2048 sensor driven by firmware command blocks on 0xD1 (A0 init,
// A3 exposure in us, A4 gain codes, A7 depth, A8 offset): whole frames,
// 8-bit or 16-bit with 14 significant bits by FPGA register 2, sent
// column-interleaved; the frame period is the exposure (10 ms at least).
std::shared_ptr<const Usb3Family> gk30mFamily();

// Where arrival sample s of a frame of `depth` bits lies in the picture, as
// the camera interleaves it.
struct SamplePlace {
    uint32_t row, col;
};
SamplePlace gk30mSamplePlace(uint32_t s, uint32_t depth);

}  // namespace sim

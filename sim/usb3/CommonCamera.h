// The simulated generic USB3 camera (type 4046, product 0x5301): a camera
// the host knows no sensor of. It streams on its own, whatever the host
// sends, one frame every 20 ms of the geometry set with
// setCommonCameraFrame (ZSIM_SetGenericCameraFrame), each with its frame
// number big-endian over its first four bytes. 16-bit samples carry 16
// significant bits.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/usb3/Usb3Camera.h"

namespace sim {

std::shared_ptr<Usb3Camera> makeCommonCamera();

// The frame of every generic camera, plugged or still to come (640 x 480 x
// 16 until set). False, changing nothing, for a depth other than 8 or 16 or
// a frame over 1 GiB.
bool setCommonCameraFrame(uint32_t width, uint32_t height, uint32_t depth);

}  // namespace sim

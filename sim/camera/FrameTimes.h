// Where a simulated camera tells an outside test when each frame it sends
// began its exposure: with ZORVEX_SIM_FRAME_TIMES=PATH every streamed frame
// appends "N MS" to PATH, N the frame number its pixels carry
// (bus/PixelCode.h) and MS the wall-clock start of its exposure in
// milliseconds since the epoch (the platform clock's start mapped back to
// real time, so that a sped-up clock compares with the host's own clock).
#pragma once

#include <cstdint>

namespace sim {

// Records that frame `n` began its exposure at `startMs` of the platform
// clock; nothing without ZORVEX_SIM_FRAME_TIMES.
void noteExposureStart(uint32_t n, double startMs);

}  // namespace sim

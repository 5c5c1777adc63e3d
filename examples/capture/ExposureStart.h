// When the exposure of a delivered single frame began, from what a caller
// of the library sees: when it started the exposure and when the frame came.
#pragma once

#include <chrono>

namespace capture {

using WallTime = std::chrono::system_clock::time_point;

// The exposure began when ExpZORVEXSingleFrame returned (`started`) for a
// camera that answered 0: it delivers the exposure it started, however long
// its readout. A camera that answered ZORVEX_READ_DIRECTLY takes the frame
// from its stream, and the C API does not tell when that frame began: the
// answer is one exposure before it came, late by its readout and delivery
// (and by however long the program was kept from reading it), never early.
// `exposureSeconds` is wall time.
WallTime deliveredFrameStart(WallTime started, WallTime delivered, double exposureSeconds, bool fromStream);

}  // namespace capture

// When the exposure of a delivered single frame began, from what a caller
// of the library sees: when it started the exposure and when the frame came.
#pragma once

#include <chrono>

namespace capture {

using WallTime = std::chrono::system_clock::time_point;

// The exposure began when ExpZORVEXSingleFrame returned (`started`). A
// camera that answered ZORVEX_READ_DIRECTLY takes the frame from its
// stream and may first have dropped frames (after a setting change), each
// about an exposure long; whatever came after the last whole exposure is
// readout, not light. A camera that answered 0 delivers the exposure it
// started, however long its readout. `exposureSeconds` is wall time.
WallTime deliveredFrameStart(WallTime started, WallTime delivered, double exposureSeconds, bool fromStream);

}  // namespace capture

// When the exposure of a delivered single frame began, from what a caller
// of the library sees: when it started the exposure and when the frame came.
#pragma once

#include <chrono>

namespace capture {

using WallTime = std::chrono::system_clock::time_point;

// The exposure began when ExpZORVEXSingleFrame returned (`started`) for a
// camera that answered 0: it delivers the exposure it started, however long
// its readout. A camera that answered ZORVEX_READ_DIRECTLY takes the frame
// from its stream, whose frames follow each other without a gap and each
// end as they are sent: the delivered one began one exposure before it
// came, whatever the stream dropped first. `exposureSeconds` is wall time.
WallTime deliveredFrameStart(WallTime started, WallTime delivered, double exposureSeconds, bool fromStream);

}  // namespace capture

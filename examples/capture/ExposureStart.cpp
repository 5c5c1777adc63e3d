#include "ExposureStart.h"

namespace capture {

WallTime deliveredFrameStart(WallTime started, WallTime delivered, double exposureSeconds, bool fromStream) {
    if (!fromStream || !(exposureSeconds > 0)) return started;
    const std::chrono::duration<double> exposure(exposureSeconds);
    return delivered - std::chrono::duration_cast<WallTime::duration>(exposure);
}

}  // namespace capture

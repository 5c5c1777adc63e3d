#include "ExposureStart.h"

#include <algorithm>
#include <cmath>

namespace capture {

WallTime deliveredFrameStart(WallTime started, WallTime delivered, double exposureSeconds, bool fromStream) {
    if (!fromStream || !(exposureSeconds > 0)) return started;
    const double waited = std::chrono::duration<double>(delivered - started).count();
    const double dropped = std::max(0.0, std::floor(waited / exposureSeconds) - 1);
    const std::chrono::duration<double> late(dropped * exposureSeconds);
    return started + std::chrono::duration_cast<WallTime::duration>(late);
}

}  // namespace capture

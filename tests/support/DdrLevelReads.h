// Where a wait for a USB camera's DDR level ended, told by the camera's own
// request log rather than a bound on a clock: the wait looks at its
// deadline before each read of the level, so however late a busy host runs
// it, at most one read comes past the deadline; a wait that went on (or a
// second one) makes many.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sim/bus/RequestLog.h"

namespace test {

// Reads of the level (vendor request 0xBC, index 4) later than `waitMs`
// platform milliseconds after the first one the log holds, which comes
// after the wait began. One more for the tick's rounding to whole ms.
inline size_t levelReadsPastDeadline(const sim::RequestLog& log, double waitMs) {
    std::vector<double> at;
    for (const sim::LogEntry& e : log.controls(0xBC)) {
        if (e.index == 4) at.push_back(e.timeMs);
    }
    if (at.empty()) return 0;
    const double deadline = at.front() + waitMs + 1;
    return size_t(std::count_if(at.begin(), at.end(), [deadline](double t) { return t > deadline; }));
}

}  // namespace test

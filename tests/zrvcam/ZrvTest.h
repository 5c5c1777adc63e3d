// Shared names of the ZRVCAM tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "sim/RequestLog.h"

namespace zrvtest {

using Bytes = std::vector<uint8_t>;
using Kind = sim::LogEntry::Kind;

constexpr uint32_t FAILED = 0xFFFFFFFFu;
// Speeds up the 10 ms pauses after bulk transfers, beeps and time-outs;
// nothing here races the clock.
constexpr double TIME_SCALE = 20;

// n bytes counting up from `first`.
inline Bytes pattern(size_t n, uint8_t first) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

}  // namespace zrvtest

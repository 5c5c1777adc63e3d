// Shared names of the ZRVCAM tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <vector>

#include "sim/bus/RequestLog.h"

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

// The parts one after another. Copied into a vector sized up front: g++ 12
// at -O3 reports a false array-bounds overrun for vector::insert at end().
inline Bytes join(std::initializer_list<Bytes> parts) {
    size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    Bytes joined(total);
    auto at = joined.begin();
    for (const Bytes& part : parts) at = std::copy(part.begin(), part.end(), at);
    return joined;
}

}  // namespace zrvtest

#include "sdk/Simd.h"

#include <atomic>

namespace {
std::atomic<bool> allowed{true};
}

bool simd::avx2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && allowed.load(std::memory_order_relaxed);
}

void simd::allowAvx2(bool allow) { allowed.store(allow, std::memory_order_relaxed); }

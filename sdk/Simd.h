// Which form the hot image kernels take. The library is built for plain
// x86-64; the kernels that gain from AVX2 carry a second form compiled for it,
// chosen once per process from the CPU. Tests turn the AVX2 forms off to check
// the portable ones against them.
#pragma once

#include <cstddef>

namespace simd {
bool avx2();                 // the AVX2 forms are to be used
void allowAvx2(bool allow);  // false: portable forms only (tests)

constexpr size_t BLOCK = 32;  // constant inner trip count, so -O2 vectorises it
}  // namespace simd

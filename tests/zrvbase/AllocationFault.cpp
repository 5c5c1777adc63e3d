#include "tests/zrvbase/AllocationFault.h"

#include <new>

namespace {
thread_local int failing = 0;
}  // namespace

namespace zrvbasetest {
void failNextArrayAllocations(int count) { failing = count; }
}  // namespace zrvbasetest

// Replaces the program's nothrow array allocation; everything else goes to the
// ordinary allocation, so delete[] pairs with it as usual.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failing > 0) {
        --failing;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

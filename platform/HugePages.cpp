#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {
namespace {

constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;

}  // namespace

void adviseHugePages(void* data, size_t bytes) {
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
    if (data == nullptr || end <= begin) return;
    // Refused where the kernel has no huge pages: the memory then keeps its
    // small pages, which is all this changes.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void reserveHugePages(std::vector<uint8_t>* data, size_t bytes) {
    if (data->capacity() >= bytes) return;
    std::vector<uint8_t> fresh;
    fresh.reserve(bytes);
    adviseHugePages(fresh.data(), bytes);
    data->swap(fresh);
}

}  // namespace platform

#include "sim/bus/PagesAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sim {

void mapPagesAhead(void* start, size_t length) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (start == nullptr || pageSize <= 0) return;
    const uintptr_t page = static_cast<uintptr_t>(pageSize);
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + length) & ~(page - 1);
    // An older kernel refuses the advice: the pages then come as they are written.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace sim

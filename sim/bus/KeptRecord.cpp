#include "sim/bus/KeptRecord.h"

#include <cstdio>

namespace sim {

// Said on the error output, where a test's failure shows it.
void sayDropped(bool* said, const char* what, size_t dropped, const char* unit, size_t kept) {
    if (dropped == 0 || *said) return;
    *said = true;
    std::fprintf(stderr, "sim: a read of %s lacks %zu %s, the oldest (it keeps the newest %zu)\n", what, dropped,
                 unit, kept);
}

}  // namespace sim

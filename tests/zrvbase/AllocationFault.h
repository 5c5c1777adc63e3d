// Makes the next nothrow array allocations of the calling thread fail, so a
// test can reach the out-of-memory paths without exhausting memory.
#pragma once

namespace zrvbasetest {
void failNextArrayAllocations(int count);
}  // namespace zrvbasetest

// What VirtualAlloc holds, and a lower limit on it for tests that need a
// camera whose buffers cannot be had on a host that has the memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace memory {

// Bytes of the blocks held now, in whole pages.
size_t held();

// Blocks that would take what is held past `bytes` are refused as the
// host's want of memory refuses them; SIZE_MAX (the default) lifts the limit.
void setLimit(size_t bytes);

}  // namespace memory
}  // namespace platform

// What VirtualAlloc holds, a lower limit on it, and the host's figures it
// weighs a block against, for tests that need a camera whose buffers cannot
// be had on a host that has the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace memory {

// Bytes of the blocks held now, in whole pages.
size_t held();

// Blocks that would take what is held past `bytes` are refused as the
// host's want of memory refuses them; SIZE_MAX (the default) lifts the limit.
void setLimit(size_t bytes);

// The host's figures (platform/HostMemory.h) are read from the same files
// under `root`, a tree a test lays out ("" for the host's own).
void setHostFiles(const std::string& root);

}  // namespace memory
}  // namespace platform

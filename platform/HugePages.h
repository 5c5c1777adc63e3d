// Frame-sized memory: a large sensor's buffers are hundreds of MiB, and the
// first write of each page is a fault. Marked for huge pages, that is one
// fault per 2 MiB instead of one per 4 KiB, which under a virtual machine's
// costly faults is most of the time a frame's first copy takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Asks for huge pages under [data, data + bytes): only the 2 MiB extents
// wholly inside are eligible. Advice only; the memory stays as it is.
void adviseHugePages(void* data, size_t bytes);

// Makes room for `bytes` in `data` without touching it; a new allocation is
// advised as above.
void reserveHugePages(std::vector<uint8_t>* data, size_t bytes);

}  // namespace platform

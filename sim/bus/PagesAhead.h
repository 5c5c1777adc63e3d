// A fresh frame buffer of up to hundreds of MiB: the kernel maps its pages in
// one call instead of taking a fault for each 4 KiB page as it is first
// written, which a virtual machine makes slow (a large-sensor case spent much
// of its time there). Used by the simulated cameras and the tests.
#pragma once

#include <cstddef>

namespace sim {

// Maps the whole pages of [start, start + length) writable now; nothing when
// the kernel cannot.
void mapPagesAhead(void* start, size_t length);

}  // namespace sim

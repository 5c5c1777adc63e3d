// Frame-sized memory (frame queues, assembly and image buffers): zeroed
// pages of its own rather than the heap's, given back whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

// Null when the host cannot commit the memory (VirtualAlloc).
inline uint8_t* NewFrameMemory(size_t size) {
    return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

inline void FreeFrameMemory(uint8_t* memory) {
    if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

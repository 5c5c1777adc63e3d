// What the host can give frame memory, from /proc and the memory cgroup's
// files: read at each block, which the library asks for at an init or a
// start, never per frame.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
namespace memory {

struct HostFigures {
    // Memory and swap (MemTotal and SwapTotal): what the blocks together never pass.
    uint64_t total = UINT64_MAX;
    // What can be had now: available memory and free swap (MemAvailable and
    // SwapFree), and within each memory limit of the process's cgroup and its
    // parents that limit less their use (file pages, which the kernel reclaims
    // before it refuses, not counted as use).
    uint64_t room = UINT64_MAX;
};

// The figures from the files under `root` ("" for the host's own); one that
// cannot be read stays UINT64_MAX, which refuses nothing.
HostFigures readHostFigures(const std::string& root);

}  // namespace memory
}  // namespace platform

// A stand-in for the host's memory figures: /proc and cgroup files laid out
// in a directory of their own, which VirtualAlloc reads instead of the
// host's while the object lives (platform/FrameMemoryLimit.h).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FrameMemoryLimit.h"

namespace test {

constexpr uint64_t MIB = uint64_t{1} << 20;

class HostMemoryFiles {
public:
    HostMemoryFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvex-host-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
        EXPECT_FALSE(root_.empty()) << "no directory for the host's files";
    }

    ~HostMemoryFiles() {
        platform::memory::setHostFiles("");
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }

    HostMemoryFiles(const HostMemoryFiles&) = delete;
    HostMemoryFiles& operator=(const HostMemoryFiles&) = delete;

    // `path` below the root ("proc/meminfo"), its directories made.
    void write(const std::string& path, const std::string& text) const {
        const std::filesystem::path file = std::filesystem::path(root_) / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // From now on VirtualAlloc reads these files.
    void use() const { platform::memory::setHostFiles(root_); }

    // /proc/meminfo as the kernel writes it, in MiB.
    static std::string meminfo(uint64_t total, uint64_t available, uint64_t swapTotal = 0, uint64_t swapFree = 0) {
        auto line = [](const char* key, uint64_t mib) {
            return std::string(key) + " " + std::to_string(mib * 1024) + " kB\n";
        };
        return line("MemTotal:      ", total) + line("MemFree:       ", available / 2) +
               line("MemAvailable:  ", available) + line("Buffers:       ", 0) +
               line("Cached:        ", available / 2) + line("SwapCached:    ", 0) +
               line("SwapTotal:     ", swapTotal) + line("SwapFree:      ", swapFree) +
               line("CommitLimit:   ", total / 2 + swapTotal);
    }

private:
    std::string root_;
};

}  // namespace test

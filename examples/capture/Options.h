// Command-line options of the capture demo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace capture {

struct Region {
    uint32_t x = 0, y = 0, width = 0, height = 0;  // binned pixels
};

struct Options {
    double exposureSeconds = 5.0;
    std::optional<double> gain;
    std::optional<double> offset;
    uint32_t bin = 1;
    std::optional<Region> region;  // whole frame when absent
    uint32_t bits = 16;
    std::string output = "zorvex_frame.fits";
    std::string camera;  // id; the first camera of the scan when empty
    uint32_t liveFrames = 0;
    bool help = false;
};

// Exit codes: a usage error differs from a camera or file failure so that
// scripts can tell a typing mistake from a broken set-up.
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;

// Fills `options` from the command line; on a bad option answers false with
// the reason in `error`.
bool parseOptions(int argc, char* const argv[], Options& options, std::string& error);

std::string usageText(const char* program);

}  // namespace capture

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
    uint32_t bin = 1;  // N x N; the camera says which of 1..MAX_BIN it offers
    std::optional<Region> region;  // whole frame when absent
    uint32_t bits = 0;  // 0: 16 where the camera offers it, else its 8 bits
    std::string output = "zorvex_frame.fits";
    std::string camera;  // id, or index in the list; the first camera of the scan when empty
    uint32_t liveFrames = 0;
    std::optional<double> coolerTarget;  // degrees C; the cooler is left alone when absent
    std::optional<double> frameLimitSeconds;  // the single-frame read's limit; the library's when absent
    bool list = false;                   // list the cameras and stop
    bool gps = false;                    // time-stamp frames with the camera's GPS receiver
    bool help = false;
};

// The largest binning the library has a mode for (CAM_BIN4X4MODE).
constexpr uint32_t MAX_BIN = 4;
// The longest frame limit the library takes (milliseconds in 32 bits).
constexpr double MAX_FRAME_LIMIT_SECONDS = 4000000;

// Exit codes: a usage error differs from a camera or file failure so that
// scripts can tell a typing mistake from a broken set-up.
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;

// Fills `options` from the command line; on a bad option answers false with
// the reason in `error`. Parsing stops at --help, so `options` then holds
// what was given before it (a wrapper script's own presets).
bool parseOptions(int argc, char* const argv[], Options& options, std::string& error);

// The help text; the defaults it shows are those of `shown`.
std::string usageText(const char* program, const Options& shown);

}  // namespace capture

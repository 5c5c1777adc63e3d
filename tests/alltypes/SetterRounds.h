// A program's UI thread beside its capture loop, for the threaded all-types
// rows: a round every 37 ms of real time, as a panel refresh, sets the bin
// mode, one of two regions far apart in size (so that every round programs
// a new geometry) and the gain at one end of its range or the other.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/alltypes/RegionTable.h"

namespace {

constexpr auto SETTER_PAUSE = std::chrono::milliseconds(37);
constexpr int SETTER_ROUNDS = 6;
// The exposure of the capture loop beside them.
constexpr double BESIDE_SETTERS_EXPOSURE_US = 1000;
// The last round's region, at bin 1.
constexpr Region SMALL_ROUND_REGION{7, 5, 33, 21};
constexpr Region LARGE_ROUND_REGION{16, 12, 301, 203};

// SETTER_ROUNDS rounds, each counted in `rounds` once done; the gain only
// where `gain` (its range then gainMin..gainMax).
inline void setterRounds(zorvex_handle* h, uint32_t binned, bool gain, double gainMin, double gainMax,
                         std::atomic<int>& rounds) {
    for (int n = 0; n < SETTER_ROUNDS; ++n) {
        const uint32_t bin = n % 2 == 0 ? binned : 1;
        const Region& r = n % 4 < 2 ? SMALL_ROUND_REGION : LARGE_ROUND_REGION;
        EXPECT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        if (gain) {
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, n % 2 == 0 ? gainMin : gainMax), 0u);
        }
        ++rounds;
        std::this_thread::sleep_for(SETTER_PAUSE);
    }
}

}  // namespace

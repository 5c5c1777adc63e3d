// The focus strip is the frames' geometry, set as a region is: while a
// program's UI thread switches between a region and a strip, its status
// thread reads the effective area and the chip info, and each answer is one
// the camera gives after one of those calls, never part of a region and part
// of a strip (the race shows under the thread sanitizer).
#include <array>
#include <set>
#include <thread>

#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t STRIP_CAMERA = 898;

class FocusStripReadingsThreaded : public OldCcdFixture {
protected:
    using Answer = std::array<double, 11>;

    Answer read() const {
        double cw = 0, ch = 0, pw = 0, ph = 0;
        uint32_t w = 0, hh = 0, bpp = 0;
        Region a{};
        EXPECT_EQ(GetZORVEXChipInfo(h, &cw, &ch, &w, &hh, &pw, &ph, &bpp), 0u);
        EXPECT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
        return {cw, ch, double(w), double(hh), pw, ph, double(bpp), double(a.x), double(a.y), double(a.xsize),
                double(a.ysize)};
    }
};

TEST_F(FocusStripReadingsThreaded, ReadingsBesideStripChangesAreWhole) {
    ASSERT_NO_FATAL_FAILURE(openModel(STRIP_CAMERA));
    const auto region = [this] { return SetZORVEXResolution(h, 44, 100, 1000, 600); };
    const auto strip = [this] { return SetZORVEXFocusSetting(h, 0, 300); };
    std::set<Answer> given;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(region(), 0u);
        given.insert(read());
        ASSERT_EQ(strip(), 0u);
        given.insert(read());
    }
    ASSERT_EQ(given.size(), 2u) << "a region and a strip read alike";

    // Log lines would order the threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    constexpr int ROUNDS = 200;
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            EXPECT_EQ(region(), 0u);
            EXPECT_EQ(strip(), 0u);
        }
        done = true;
    });
    int readings = 0;
    while (!done.load() || readings < 2) {
        const Answer a = read();
        if (given.count(a) == 0) {
            ADD_FAILURE() << "an answer no call left: " << testing::PrintToString(a);
            break;
        }
        ++readings;
    }
    ui.join();
    EnableZORVEXMessage(true);
}

}  // namespace

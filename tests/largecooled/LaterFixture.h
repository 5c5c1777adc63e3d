// The six later large cooled models through the C API: where a region's
// first sample lies in the coordinate pattern the simulated camera sends
// (raw row r shows sensor row (A2 first row) + r; the region starts at the
// top margin and, where the left margin is cut off, after it). A region is
// in pixels of the image of the last init: after an init in live mode, on
// the models whose live frames show only the image inside the margins, that
// image, which single frames then count from too.
#pragma once

#include "LargeCooledFixture.h"

namespace largecooled {

// The camera starts a window only at an odd row where the rule says "Odd":
// a region from an even one is read from the row above, which is cut.
enum class StartRow : uint8_t {
    Plus25Odd,  // y + 25
    Unchanged,  // y
    OddPlusK,   // y + 1, plus K where the left margin is cut off
};

struct LaterModelRow {
    uint32_t type;
    const char* prefix;
    uint32_t singleWidth, singleHeight;  // the image of single frames
    uint32_t liveWidth, liveHeight;      // and of live frames
    uint32_t left, top;
    bool liveInsideMargins;  // live frames show the image inside the margins only
    StartRow start;
    uint32_t k;
};

constexpr LaterModelRow K23C{4069, "ZRVK23C-", 6280, 4210, 6280, 4210, 24, 34, false, StartRow::Plus25Odd, 0};
constexpr LaterModelRow K48{4071, "ZRVK48-", 1624, 1136, 1624, 1136, 0, 0, false, StartRow::Unchanged, 0};
constexpr LaterModelRow K88{4072, "ZRVK88-", 6512, 4870, 6512, 4870, 0, 0, false, StartRow::Unchanged, 0};
constexpr LaterModelRow K82C{4070, "ZRVK82C-", 6104, 4120, 6072, 4040, 4, 40, true, StartRow::OddPlusK, 60};
constexpr LaterModelRow K99M{4079, "ZRVK99M-", 3008, 3028, 3008, 3008, 0, 20, true, StartRow::OddPlusK, 14};
constexpr LaterModelRow K54C{4078, "ZRVK54C-", 3008, 3028, 3008, 3008, 0, 20, true, StartRow::OddPlusK, 14};

// The sensor pixel of a region's first sample at unbinned (x, y), after an
// init in live mode (`live`) or for single frames.
inline uint32_t laterX(const LaterModelRow& m, uint32_t x, bool live, bool ignoreOverscan) {
    const bool cut = live ? m.liveInsideMargins : ignoreOverscan;
    return x + (cut ? m.left : 0);
}
inline uint32_t laterY(const LaterModelRow& m, uint32_t y, bool live, bool ignoreOverscan) {
    const bool cut = live ? m.liveInsideMargins : ignoreOverscan;
    uint32_t first = y;
    switch (m.start) {
        case StartRow::Plus25Odd: first = y + 25; break;
        case StartRow::Unchanged: break;
        case StartRow::OddPlusK: first = y + 1 + (cut ? m.k : 0); break;
    }
    return first + m.top;
}

class LaterCooled : public LargeCooled {
protected:
    void openLater(const LaterModelRow& m, uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(
            openIn({m.type, m.prefix, m.singleWidth, m.singleHeight, m.left, m.top, 0, false}, mode));
    }
    // Closes and unplugs the camera, so that the test may open another.
    void closeAndUnplug() {
        EXPECT_EQ(CloseZORVEX(h), 0u);
        h = nullptr;
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        sim::SimBus::instance().unplugAll();
    }
};

}  // namespace largecooled

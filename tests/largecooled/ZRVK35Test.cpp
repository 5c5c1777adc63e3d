// The 2496 x 2080 colour camera: its column fix against the vectors, its
// gain and window blocks from the request log, single frames of the whole
// output out of the DDR (the reads past the level included) and live frames
// of the window's rows only, through the C API.
#include <vector>

#include "LargeCooledFixture.h"
#include "cameras/cooled/ZRVK35.h"

namespace {

using namespace largecooled;

constexpr uint32_t K35_FIX_FIRST = 2472, K35_FIX_END = 2480;

// Columns 2472..2479 of every row are cleared at the frame's depth, nothing
// else (an 8-bit frame keeps its other rows and nothing past its end is
// written); a narrower row is left alone.
TEST(ZRVK35Columns, FixClearsTheBand) {
    constexpr uint32_t W = 2496, ROWS = 3;
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        const uint32_t sample = bits / 8;
        std::vector<uint8_t> f(size_t(W) * sample * ROWS + 64, 0x5A);
        cooled::ZRVK35ColumnFix(f.data(), W, ROWS, bits);
        size_t wrong = 0;
        for (size_t at = 0; at < f.size(); ++at) {
            const size_t c = at / sample % W;
            const bool cleared = at < size_t(W) * sample * ROWS && c >= K35_FIX_FIRST && c < K35_FIX_END;
            wrong += f[at] != (cleared ? 0 : 0x5A) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
    }
    std::vector<uint8_t> narrow(2 * 2400, 0x5A);
    cooled::ZRVK35ColumnFix(narrow.data(), 2400, 1, 16);
    EXPECT_EQ(narrow, std::vector<uint8_t>(2 * 2400, 0x5A));
}

// The set-up leaves the whole output, which live frames show as its part
// on the narrower and lower light-sensitive image.
TEST(ZRVK35Rules, SetUpWindowByMode) {
    ZRVK35 c;
    const struct {
        uint8_t mode;
        uint32_t rows;
        std::vector<uint32_t> region;
    } modes[] = {{1, 2080, {8, 12, 2456, 2068}}, {0, 2080, {0, 0, 2496, 2080}}};
    for (const auto& m : modes) {
        SCOPED_TRACE(int(m.mode));
        c.streammode = m.mode;
        EXPECT_EQ(c.InitChipRegs(nullptr), 0u);
        EXPECT_EQ(c.chipoutputsizey, m.rows);
        EXPECT_EQ(std::vector<uint32_t>({c.roixstart, c.roiystart, c.roixsize, c.roiysize}), m.region);
    }
}

// Bin areas: 1 x 1 and 2 x 2, any other pair taken as 1 x 1.
TEST(ZRVK35Rules, BinAreas) {
    ZRVK35 c;
    const struct {
        uint32_t xbin, ybin, bin;
        std::vector<uint32_t> effective, overscan;
    } cases[] = {{2, 2, 2, {4, 6, 1228, 1034}, {4, 1, 1228, 5}},
                 {1, 1, 1, {8, 12, 2456, 2068}, {8, 2, 2456, 10}},
                 {3, 3, 1, {8, 12, 2456, 2068}, {8, 2, 2456, 10}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.xbin);
        ASSERT_EQ(c.SetChipBinMode(nullptr, k.xbin, k.ybin), 0u);
        EXPECT_EQ(c.camxbin, k.bin);
        EXPECT_EQ(std::vector<uint32_t>({c.onlyStartX, c.onlyStartY, c.onlySizeX, c.onlySizeY}), k.effective);
        EXPECT_EQ(std::vector<uint32_t>({c.overScanStartX, c.overScanStartY, c.overScanSizeX, c.overScanSizeY}),
                  k.overscan);
    }
    EXPECT_EQ(c.IsChipHasFunction(CAM_BAYERTYPE), 4u);
}

class ZRVK35LargeSensor : public LargeCooled {
protected:
    // The bytes of the last A2 block (its ten).
    std::vector<uint8_t> lastRowsBlock() const {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (!e.data.empty() && e.data[0] == 0xA2) out.assign(e.data.begin(), e.data.begin() + std::min<size_t>(10, e.data.size()));
        }
        return out;
    }
};

// Gains 100 and 600; the live window's rows (on the image an init in live
// mode leaves, counted from that image's first row) sent, and nothing for
// the same window again; a binned window past that image unbinned refused.
TEST_F(ZRVK35LargeSensor, GainAndLiveRowsBlocks) {
    ASSERT_NO_FATAL_FAILURE(openIn(K35, ZORVEX_STREAM_LIVE));
    const std::pair<double, std::vector<uint16_t>> gains[] = {{100, {100, 64, 0, 64, 0, 64}},
                                                               {600, {511, 153, 0, 153, 0, 153}}};
    for (const auto& g : gains) {
        SCOPED_TRACE(g.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, g.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), g.second);
    }
    const std::vector<uint8_t> rows = {0xA2, 0, 0, 0, 0, 0, 0x00, 0xD4, 0x00, 0x64};
    device->log().clear();
    ASSERT_EQ(SetZORVEXResolution(h, 0, 100, 2456, 200), 0u);
    EXPECT_EQ(lastRowsBlock(), rows);
    // The window in force set again is no change: nothing is sent.
    device->log().clear();
    ASSERT_EQ(SetZORVEXResolution(h, 0, 100, 2456, 200), 0u);
    EXPECT_TRUE(lastRowsBlock().empty());
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 1249, 10), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 1020, 10, 21), ZORVEX_ERROR);
}

// Single 16-bit frames of the whole output at 1 x 1 and 2 x 2, the margins
// included, checked pixel by pixel; the cleared band reads zero. The read
// goes 30 blocks past the DDR level, which ends at once and leaves the frame
// whole. A debayered picture of the colour camera.
TEST_F(ZRVK35LargeSensor, SingleFramesOutOfTheDDR) {
    ASSERT_NO_FATAL_FAILURE(openIn(K35, ZORVEX_STREAM_SINGLE));
    const std::pair<uint32_t, Region> cases[] = {{1, {2460, 2060, 36, 20}}, {2, {3, 5, 40, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Picture p;
        platform::clock::setScale(10);
        singleRegion(c.first, false, c.second, &p);
        platform::clock::setScale(1);
        if (HasFatalFailure()) return;
        const uint32_t x0 = c.second.x * c.first;
        const auto band = [&](uint32_t x, uint32_t) {
            return x0 + x * c.first >= K35_FIX_FIRST && x0 + x * c.first < K35_FIX_END;
        };
        expectSensor(p, c.first, x0, c.second.y * c.first, band);
        size_t nonZero = 0;
        for (uint32_t y = 0; y < p.height; ++y) {
            for (uint32_t x = 0; x < p.width; ++x) {
                if (band(x, y)) nonZero += (p.data[(size_t(y) * p.width + x) * 2] | p.data[(size_t(y) * p.width + x) * 2 + 1]) != 0;
            }
        }
        EXPECT_EQ(nonZero, 0u);
    }
    platform::clock::setScale(10);
    expectDebayered({100, 100, 64, 32});
    platform::clock::setScale(1);
}

// Live 8-bit frames of the window's rows, on the light-sensitive image an
// init in live mode leaves (at (8, 12) of the output): the picture shows the
// output's pixels the window covers, as single frames do; after a gain
// change no frame is dropped and the first is made after it; a moved (to
// the image's far corner) and a binned window reach the frames while the
// video runs.
TEST_F(ZRVK35LargeSensor, LiveRowsFollowTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openIn(K35, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50000), 0u);
    constexpr uint32_t LEFT = 8, TOP = 12;
    const Region r{100, 200, 64, 40}, moved{2456 - 64, 2068 - 40, 64, 40};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, r.x + LEFT, r.y + TOP);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
    const uint32_t made = simcam->framesMade();
    int skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0);
    EXPECT_GE(expectSensor(p, 1, r.x + LEFT, r.y + TOP), int64_t(made));
    ASSERT_EQ(SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.height, moved.ysize);
    expectSensor(p, 1, moved.x + LEFT, moved.y + TOP);
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 10, 20, 32, 16), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 2, 20 + LEFT, 40 + TOP);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The DDR level (CONTROL_DDRBUFFERCAP) in live mode is the camera's 3-byte
// count, most significant byte first; in single-frame mode it stays the last
// one read. CONTROL_DDR reads the level in live mode, 0 in single-frame mode.
TEST_F(ZRVK35LargeSensor, DDRLevelInLiveMode) {
    ASSERT_NO_FATAL_FAILURE(openIn(K35, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 1), 0u);
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0x12345;
    simcam->setDdrFaults(faults);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDRBUFFERCAP), double(0x12345));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), double(0x12345));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    faults.levelFixed = 0x54321;
    simcam->setDdrFaults(faults);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDRBUFFERCAP), double(0x12345));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0.0);
}

}  // namespace

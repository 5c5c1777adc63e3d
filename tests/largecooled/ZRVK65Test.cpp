// The 4212 x 2850 colour camera: its row-pair swap and edge repair against
// vectors, its window rules on the object, and through the C API the priming
// shot at the set-up, the gain block carrying the white balance, the
// settings re-sent at each start, the DDR switch and level, single frames
// out of the DDR and live frames of the region's rows.
#include <numeric>

#include "LargeCooledFixture.h"
#include "cameras/cooled/ZRVK65.h"

namespace {

using namespace largecooled;

constexpr double K65_LIVE_US = 100000;

// Row r of a frame whose every byte of row r is r.
std::vector<uint8_t> numberedRows(uint32_t rowBytes, uint32_t rows) {
    std::vector<uint8_t> f(size_t(rowBytes) * rows);
    for (uint32_t r = 0; r < rows; ++r) std::fill_n(f.begin() + size_t(r) * rowBytes, rowBytes, uint8_t(r));
    return f;
}

// Rows 2k + 1 and 2k + 2 trade places while 2k + 2 < rows: with an odd
// height every row after 0 has a partner, with an even one the last stays.
TEST(ZRVK65Rows, RowPairSwap) {
    const struct {
        uint32_t rows;
        std::vector<uint8_t> order;
    } cases[] = {{5, {0, 2, 1, 4, 3}}, {6, {0, 2, 1, 4, 3, 5}}, {2, {0, 1}}, {1, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<uint8_t> f = numberedRows(6, c.rows);
        cooled::SwapRowPairs(f.data(), 6, c.rows);
        for (uint32_t r = 0; r < c.rows; ++r) EXPECT_EQ(f[size_t(r) * 6 + 5], c.order[r]) << r;
    }
}

// The 32 leading bytes go, the last 26 rows and the last 4 samples of
// every row are cleared at two bytes a sample; nothing is written past the
// buffer, however short (the sanitizer build checks).
TEST(ZRVK65Rows, EdgeRepair) {
    constexpr uint32_t W = 20, ROWS = 30, ROW = 2 * W;
    std::vector<uint8_t> f(size_t(ROW) * ROWS + 32);
    std::iota(f.begin(), f.end(), uint8_t{1});
    const std::vector<uint8_t> before = f;
    cooled::RepairFrameEdges(f.data(), f.size(), f.size(), W, ROWS);
    for (uint32_t r = 0; r < ROWS; ++r) {
        for (uint32_t b = 0; b < ROW; ++b) {
            const size_t at = size_t(r) * ROW + b;
            const bool cleared = r >= ROWS - 26 || b >= ROW - 8;
            ASSERT_EQ(f[at], cleared ? 0 : before[at + 32]) << r << ", " << b;
        }
    }
    // Shorter than its lead: nothing moves, the clears stop at the buffer's end.
    const auto shortFrame = std::make_unique<uint8_t[]>(20);
    std::fill_n(shortFrame.get(), 20, uint8_t{7});
    cooled::RepairFrameEdges(shortFrame.get(), 20, 20, 2, ROWS);
    EXPECT_EQ(shortFrame[15], 7);
    EXPECT_EQ(shortFrame[16], 0);  // rows 4.. are the last 26
}

// Windows on the object, in pixels of the whole output in either mode;
// nothing is sent without a handle. Live, the camera reads the rows of the
// window's part on the 4164 x 2796 image at (48, 28), with their margins.
TEST(ZRVK65Rules, Windows) {
    ZRVK65 c;
    c.streammode = 1;
    ASSERT_EQ(c.SetChipResolution(nullptr, 0, 0, 4212, 2850), 0u);
    EXPECT_EQ(c.chipoutputsizey, 2830u);
    EXPECT_EQ(std::vector<uint32_t>({c.roixstart, c.roiystart, c.roixsize, c.roiysize}),
              std::vector<uint32_t>({48, 28, 4164, 2796}));
    EXPECT_EQ(c.camx, 4212u);
    // No shortcut for the same window: set again, taken again.
    c.roixstart = 0;
    ASSERT_EQ(c.SetChipResolution(nullptr, 0, 0, 4212, 2850), 0u);
    EXPECT_EQ(c.roixstart, 48u);
    const struct {
        uint32_t bin, x, y, xsize, ysize, result;
    } windows[] = {
        {1, 1, 0, 4212, 10, ZORVEX_ERROR},  // past the right edge
        {1, 0, 2845, 10, 6, ZORVEX_ERROR},  // past the bottom
        {2, 0, 0, 2107, 10, ZORVEX_ERROR},  // fits the output binned, not unbinned
        {2, 2100, 0, 7, 10, ZORVEX_ERROR},
        {2, 0, 0, 10, 1426, ZORVEX_ERROR},
        {1, 0xFFFFFFFFu, 0, 2, 2, ZORVEX_ERROR},
        {2, 100, 50, 2000, 1300, 0},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << w.bin << ": " << w.x << ", " << w.y << ", " << w.xsize << " x " << w.ysize);
        c.camxbin = c.camybin = w.bin;
        EXPECT_EQ(c.SetChipResolution(nullptr, w.x, w.y, w.xsize, w.ysize), w.result);
    }
    EXPECT_EQ(c.roixstart, 200u);
    EXPECT_EQ(c.chipoutputsizey, 2634u);
    // Into the margins: the part on the image, its first row the image's.
    c.camxbin = c.camybin = 1;
    ASSERT_EQ(c.SetChipResolution(nullptr, 4100, 10, 112, 30), 0u);
    EXPECT_EQ(std::vector<uint32_t>({c.roixstart, c.roiystart, c.roixsize, c.roiysize}),
              std::vector<uint32_t>({4100, 28, 112, 12}));
    EXPECT_EQ(c.chipoutputsizey, 46u);

    // Single frames: the region on the whole output, moved onto the image
    // when the overscan is ignored.
    c.streammode = 0;
    c.ignoreoverscan = 1;
    ASSERT_EQ(c.SetChipResolution(nullptr, 10, 20, 100, 50), 0u);
    EXPECT_EQ(c.chipoutputsizey, 2850u);
    EXPECT_EQ(c.roixstart, 46u);
    EXPECT_EQ(c.roiystart, 48u);
}

// 3 x 3 and 4 x 4 are refused and keep the factors; the areas follow the
// factors in force either way.
TEST(ZRVK65Rules, BinsAndAreas) {
    ZRVK65 c;
    EXPECT_EQ(c.SetChipBinMode(nullptr, 2, 2), 0u);
    EXPECT_EQ(c.SetChipBinMode(nullptr, 3, 3), ZORVEX_ERROR);
    EXPECT_EQ(c.SetChipBinMode(nullptr, 4, 4), ZORVEX_ERROR);
    EXPECT_EQ(c.camxbin, 2u);
    EXPECT_EQ(std::vector<uint32_t>({c.onlyStartX, c.onlyStartY, c.onlySizeX, c.onlySizeY}),
              std::vector<uint32_t>({18, 14, 2082, 1398}));
    EXPECT_EQ(c.IsChipHasFunction(CAM_BAYERTYPE), 4u);
    EXPECT_EQ(c.IsChipHasFunction(CONTROL_SPEED), ZORVEX_ERROR);
    EXPECT_EQ(c.IsChipHasFunction(CAM_ISCOLOR), 0u);
    EXPECT_EQ(c.SetChipBitsMode(nullptr, 12), ZORVEX_ERROR);
}

// The setters ReSetParams2cam calls, in order with their values; one
// control may be off the list and one setter may fail.
class ResendingK65 : public ZRVK65 {
public:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    uint32_t offList = NONE, failing = NONE;
    std::vector<std::pair<uint32_t, double>> sent;

    uint32_t IsChipHasFunction(uint32_t id) override {
        return id == offList ? ZORVEX_ERROR : ZRVK65::IsChipHasFunction(id);
    }
    uint32_t SetChipOffset(void* h, double v) override { return note(CONTROL_OFFSET, v, ZRVK65::SetChipOffset(h, v)); }
    uint32_t SetChipWBRed(void* h, double v) override { return note(CONTROL_WBRED, v, ZRVK65::SetChipWBRed(h, v)); }
    uint32_t SetChipWBGreen(void* h, double v) override {
        return note(CONTROL_WBGREEN, v, ZRVK65::SetChipWBGreen(h, v));
    }
    uint32_t SetChipWBBlue(void* h, double v) override { return note(CONTROL_WBBLUE, v, ZRVK65::SetChipWBBlue(h, v)); }
    uint32_t SetChipGain(void* h, double v) override { return note(CONTROL_GAIN, v, ZRVK65::SetChipGain(h, v)); }

private:
    uint32_t note(uint32_t id, double v, uint32_t result) {
        sent.emplace_back(id, v);
        return id == failing ? 7 : result;
    }
};

// Offset, red, green, blue, then gain, each with the value in force; a
// control off the list is skipped, except the gain, whose absence fails the
// call; the first failing setter ends it with its result and a log line.
TEST(ZRVK65Rules, ReSetParamsOrder) {
    using Sent = std::vector<std::pair<uint32_t, double>>;
    const struct {
        const char* name;
        uint32_t offList, failing, result;
        Sent sent;
        const char* logged;
    } cases[] = {
        {"all", ResendingK65::NONE, ResendingK65::NONE, 0,
         {{CONTROL_OFFSET, 5}, {CONTROL_WBRED, 30}, {CONTROL_WBGREEN, 17}, {CONTROL_WBBLUE, 22}, {CONTROL_GAIN, 10}},
         nullptr},
        {"green off the list", CONTROL_WBGREEN, ResendingK65::NONE, 0,
         {{CONTROL_OFFSET, 5}, {CONTROL_WBRED, 30}, {CONTROL_WBBLUE, 22}, {CONTROL_GAIN, 10}}, nullptr},
        {"gain off the list", CONTROL_GAIN, ResendingK65::NONE, ZORVEX_ERROR,
         {{CONTROL_OFFSET, 5}, {CONTROL_WBRED, 30}, {CONTROL_WBGREEN, 17}, {CONTROL_WBBLUE, 22}}, nullptr},
        {"red fails", ResendingK65::NONE, CONTROL_WBRED, 7, {{CONTROL_OFFSET, 5}, {CONTROL_WBRED, 30}},
         "ZORVEX|ZRVK65|ReSetParams2cam|set wb red failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        ResendingK65 k;
        k.camoffset = 5;
        k.camred2green = 30;
        k.camgreen = 17;
        k.camblue2green = 22;
        k.camgain = 10;
        k.offList = c.offList;
        k.failing = c.failing;
        EXPECT_EQ(k.ReSetParams2cam(nullptr), c.result);
        EXPECT_EQ(k.sent, c.sent);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.hasLine(c.logged));
        }
    }
}

using ZRVK65LargeSensor = LargeCooled;

// An exposure start re-sends the settings before the exposure begins: the
// offset, then the gain block once for each colour and once for the gain,
// every copy carrying all four values.
TEST_F(ZRVK65LargeSensor, StartResendsTheSettings) {
    ASSERT_NO_FATAL_FAILURE(openIn(K65, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 5), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 10), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 30), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    std::vector<uint8_t> kinds;
    for (const sim::LogEntry& e : controls(0xD1)) {
        if (e.data.empty()) continue;
        kinds.push_back(e.data[0]);
        if (e.data[0] == 0xA4) {
            EXPECT_EQ(blockValues(e), std::vector<uint16_t>({10, 30, 0, 16, 0, 16}));
        }
    }
    EXPECT_EQ(kinds, std::vector<uint8_t>({0xA8, 0xA4, 0xA4, 0xA4, 0xA4, 0xA6}));
    EXPECT_EQ(lastBlock(0xA8), std::vector<uint16_t>({5, 0, 0, 0, 0, 0}));
}

// GetZORVEXChipInfo's image (and chip size) is the init's: the plain single
// frame's after a plain init (open, init, expose), the 4164 x 2796 live
// image after an init in live mode; GetZORVEXEffectiveArea the image on
// that image: (36, 28) on the single frame, and on the live image, which
// starts 48 columns and 28 rows into the single frame, its part there.
TEST_F(ZRVK65LargeSensor, ChipInfoEffectiveAreaAndPlainFrameAgree) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K65.type, "0123"));
    const auto expectGeometry = [this](uint32_t width, uint32_t height, const std::vector<uint32_t>& area) {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t w = 0, hgt = 0, bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &bpp), 0u);
        EXPECT_EQ(std::vector<uint32_t>({w, hgt}), std::vector<uint32_t>({width, height}));
        EXPECT_NEAR(chipw, width * 4.63e-3, 1e-9);
        EXPECT_NEAR(chiph, height * 4.63e-3, 1e-9);
        uint32_t a[4] = {};
        ASSERT_EQ(GetZORVEXEffectiveArea(h, &a[0], &a[1], &a[2], &a[3]), 0u);
        EXPECT_EQ(std::vector<uint32_t>(a, a + 4), area);
    };
    const std::vector<uint32_t> onSingle{36, 28, 4164, 2796}, onLive{0, 0, 4152, 2796};
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectGeometry(K65.width, K65.height, onSingle));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    Picture p;
    ASSERT_EQ(exposeAndRead(&p), 0u);
    EXPECT_EQ(std::vector<uint32_t>({p.width, p.height}), std::vector<uint32_t>({K65.width, K65.height}));
    ASSERT_NO_FATAL_FAILURE(expectGeometry(K65.width, K65.height, onSingle));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectGeometry(4164, 2796, onLive));
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectGeometry(K65.width, K65.height, onSingle));
}

// CONTROL_DDR (0..1): exactly 1 switches the DDR with 255 then 17, anything
// else with 0; a value past the range is refused and sends nothing. The DDR
// level (CONTROL_DDRBUFFERCAP) is in bytes, 512 a count of the camera's
// little-endian answer, in live mode; in single-frame mode the last one
// read, without asking the camera. CONTROL_DDR reads the level in live mode,
// 0 in single-frame mode.
TEST_F(ZRVK65LargeSensor, DDRSwitchAndLevel) {
    ASSERT_NO_FATAL_FAILURE(openIn(K65, ZORVEX_STREAM_LIVE));
    const auto switches = [this] {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() > 1 && e.data[0] == 0xA9) out.push_back(e.data[1]);
        }
        device->log().clear();
        return out;
    };
    const struct {
        double value;
        std::vector<uint8_t> sent;
    } rows[] = {{1, {255, 17}}, {0, {0}}, {0.5, {0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, row.value), 0u);
        EXPECT_EQ(switches(), row.sent);
    }
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_DDR, 2), ZORVEX_ERROR);
    EXPECT_TRUE(switches().empty());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 1), 0u);

    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0x12345;
    simcam->setDdrFaults(faults);
    device->log().clear();
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDRBUFFERCAP), 0x12345 * 512.0);
    EXPECT_FALSE(controls(0xBC).empty());
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0x12345 * 512.0);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    device->log().clear();
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDRBUFFERCAP), 0x12345 * 512.0);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0.0);
    EXPECT_TRUE(controls(0xBC).empty());
}

// The single-frame set-up primes the camera: DDR switched, FPGA 1 := 64,
// A9 68, FPGA 57 := 3 then 2; the set-up for live video does not.
TEST_F(ZRVK65LargeSensor, SingleFrameSetUpPrimes) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K65.type, "0123"));
    const auto primed = [this] {
        std::vector<std::pair<uint16_t, uint16_t>> fpga;
        for (const sim::LogEntry& e : controls(0xB9)) fpga.emplace_back(e.index, e.value);
        std::vector<uint8_t> ddr;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() > 1 && e.data[0] == 0xA9) ddr.push_back(e.data[1]);
        }
        return std::make_pair(fpga, ddr);
    };
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    EXPECT_TRUE(primed().first.empty());
    EXPECT_EQ(primed().second, std::vector<uint8_t>({255, 17}));
    // The stream-mode call sets the camera up at once, as the init after it.
    for (bool init : {false, true}) {
        SCOPED_TRACE(init ? "init" : "stream mode");
        device->log().clear();
        platform::clock::setScale(20);
        ASSERT_EQ(init ? InitZORVEX(h) : SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        platform::clock::setScale(1);
        const auto p = primed();
        EXPECT_EQ(p.first, (std::vector<std::pair<uint16_t, uint16_t>>{{1, 64}, {57, 3}, {57, 2}}));
        EXPECT_EQ(p.second, std::vector<uint8_t>({255, 17, 255, 68}));
    }
}

// The white balance travels in the gain block; exposures start at 50 us,
// the shortest the camera takes: a shorter one is refused.
TEST_F(ZRVK65LargeSensor, GainBlockAndShortestExposure) {
    ASSERT_NO_FATAL_FAILURE(openIn(K65, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 10), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBGREEN, 16), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBBLUE, 16), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 30), 0u);
    EXPECT_EQ(lastBlock(0xA4), std::vector<uint16_t>({10, 30, 0, 16, 0, 16}));
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50), 0u);
    const std::vector<uint16_t> a3 = lastBlock(0xA3);
    ASSERT_GE(a3.size(), 2u);
    EXPECT_EQ(uint32_t(a3[0]) << 16 | a3[1], 50u);
}

// 16-bit single frames at 1 x 1 and 2 x 2, on the whole output and inside
// the margins, checked pixel by pixel; the bottom rows and right columns the
// edge repair clears are not reached.
TEST_F(ZRVK65LargeSensor, SingleFramesWithRegions) {
    ASSERT_NO_FATAL_FAILURE(openIn(K65, ZORVEX_STREAM_SINGLE));
    const struct {
        uint32_t bin;
        bool inside;
        Region r;
    } rows[] = {{1, false, {4100, 2700, 100, 100}}, {2, false, {5, 3, 64, 40}}, {1, true, {0, 0, 48, 32}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bin << (row.inside ? " inside" : ""));
        Picture p;
        platform::clock::setScale(10);
        singleRegion(row.bin, row.inside, row.r, &p);
        platform::clock::setScale(1);
        if (HasFatalFailure()) return;
        const uint32_t dx = row.inside ? K65.left : 0, dy = row.inside ? K65.top : 0;
        expectSensor(p, row.bin, row.r.x * row.bin + dx, row.r.y * row.bin + dy);
    }
    platform::clock::setScale(10);
    expectDebayered({100, 100, 64, 32});
    platform::clock::setScale(1);
}

// Live frames: the region's rows read with their margins, showing the
// output's pixels it covers as single frames do, also after a gain
// change (the block sets no change flag, so no frame is dropped); a depth change and a window change while the video runs
// reach the frames that follow.
TEST_F(ZRVK65LargeSensor, LiveRegionGainDepthAndWindow) {
    ASSERT_NO_FATAL_FAILURE(openIn(K65, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, K65_LIVE_US), 0u);
    // On the live image an init in live mode leaves, at (48, 28) of the output.
    constexpr uint32_t LEFT = 48, TOP = 28;
    const Region r{100, 200, 64, 40}, moved{4000, 2700, 164, 96};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, r.x + LEFT, r.y + TOP);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, r.x + LEFT, r.y + TOP);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.bpp, 16u);
    expectSensor(p, 1, r.x + LEFT, r.y + TOP);
    ASSERT_EQ(SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.width, moved.xsize);
    expectSensor(p, 1, moved.x + LEFT, moved.y + TOP);
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 30, 20, 32, 16), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 2, 60 + LEFT, 40 + TOP);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

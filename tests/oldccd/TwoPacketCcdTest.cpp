// The 1440 x 1050 camera without cooler controls: its rows read in a few
// large packets, the focus strip read from the sensor's lines with the block's
// mode bytes kept, and a regulation call that reports and sends nothing.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t K73PRO = 221;

class TwoPacketCcd : public OldCcdFixture {
protected:
    // Its set-up settles for a second of platform time.
    void openK73() {
        platform::clock::setScale(20);
        ASSERT_NO_FATAL_FAILURE(openModel(K73PRO));
        platform::clock::setScale(1);
    }

    // Packets read from the data pipe, each of `bytes`.
    void expectPackets(uint32_t count, uint32_t bytes) {
        uint32_t n = 0;
        for (const sim::LogEntry& e : moved()) {
            if (e.endpoint == STATUS_PIPE) continue;
            EXPECT_EQ(e.bytes, bytes);
            ++n;
        }
        EXPECT_EQ(n, count);
    }
};

TEST_F(TwoPacketCcd, RowsReadInLargePackets) {
    ASSERT_NO_FATAL_FAILURE(openK73());
    struct Row {
        uint32_t bin;
        Region region;
        uint32_t packets, packetBytes;
    };
    for (const Row& row : {Row{1, {0, 0, 1440, 1050}, 2, 1513472}, Row{1, {1403, 1027, 37, 23}, 2, 1513472},
                           Row{2, {11, 7, 709, 518}, 1, 756736}, Row{4, {0, 0, 360, 263}, 4, 102400}}) {
        SCOPED_TRACE(testing::Message() << "bin " << row.bin << " at " << row.region.x << ", " << row.region.y);
        ASSERT_EQ(SetZORVEXBinMode(h, row.bin, row.bin), 0u);
        const Region& r = row.region;
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        device->log().clear();
        Picture p;
        ASSERT_EQ(takeSingle(&p), 0u);
        EXPECT_EQ(p.bpp, 16u);
        ASSERT_NO_FATAL_FAILURE(expectPackets(row.packets, row.packetBytes));
        // Every packet counts towards the reading progress.
        EXPECT_EQ(GetZORVEXReadingProgress(h), 100.0);
        const sim::OldCcdBlock b = camera->block();
        const bool pairs = b.vbin == 4;
        const uint32_t camx = pairs ? b.lineSize / 2 : b.lineSize;
        ASSERT_NO_FATAL_FAILURE(expectPixels(p, [&](uint32_t c, uint32_t rr) -> uint16_t {
            const uint64_t i = uint64_t(r.y + rr) * camx + r.x + c;
            return pairs ? static_cast<uint16_t>((uint32_t(f(2 * i)) + f(2 * i + 1)) / 2) : f(i);
        }));
    }
    // No 3x3 row: refused, the 4x4 row stays.
    EXPECT_EQ(SetZORVEXBinMode(h, 3, 3), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 324, 0, 37, 23), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), ZORVEX_ERROR);
}

// The strip's skips follow 4y within the sensor; its frame mode, speed and
// line constant are the block's as they were.
TEST_F(TwoPacketCcd, FocusStripKeepsTheModeBytes) {
    ASSERT_NO_FATAL_FAILURE(openK73());
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    struct Row {
        uint32_t y;
        uint16_t top, bottom;
    };
    for (const Row& row : {Row{10, 0, 850}, Row{100, 300, 550}, Row{240, 850, 0}, Row{237, 848, 2}}) {
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, row.y), 0u);
        device->log().clear();
        Picture p;
        ASSERT_EQ(takeSingle(&p), 0u);
        const sim::OldCcdBlock b = camera->block();
        EXPECT_EQ(std::vector<uint16_t>({b.skipTop, b.skipBottom}), std::vector<uint16_t>({row.top, row.bottom}))
            << row.y;
        EXPECT_EQ(std::vector<uint32_t>({b.hbin, b.vbin, b.lineSize, b.verticalSize, b.frameModeFlag, b.speed, b.const30}),
                  std::vector<uint32_t>({1, 1, 1440, 200, 1, 1, 30}));
        ASSERT_NO_FATAL_FAILURE(expectPackets(141, 4096));
        ASSERT_EQ(p.width, 1440u);
        ASSERT_EQ(p.height, 200u);
        ASSERT_NO_FATAL_FAILURE(
            expectPixels(p, [&](uint32_t c, uint32_t r) { return f(uint64_t(row.top + r) * 1440 + c); }));
    }
    uint32_t x = 0, y = 0, w = 0, hh = 0;
    ASSERT_EQ(GetZORVEXOverScanArea(h, &x, &y, &w, &hh), 0u);
    EXPECT_EQ(std::vector<uint32_t>({x, y, w, hh}), std::vector<uint32_t>({1424, 7, 10, 180}));
}

// Regulation only reports, on its cadence: the drive, the temperature,
// nothing, the temperature; nothing is read or sent.
TEST_F(TwoPacketCcd, RegulationOnlyReports) {
    ASSERT_NO_FATAL_FAILURE(openK73());
    const std::string pwm = "ZORVEX|ZRVK73PRO|AutoTempControl|Current Cam PWM:";
    const std::string temp = "ZORVEX|ZRVK73PRO|AutoTempControl|Current Cam Temperatue:";
    struct Step {
        size_t pwm, temp;
    };
    for (const Step& s : {Step{1, 0}, Step{1, 1}, Step{1, 1}, Step{1, 2}, Step{2, 2}, Step{2, 3}}) {
        ASSERT_EQ(ControlZORVEXTemp(h, -10), 0u);
        EXPECT_EQ(log.count(pwm), s.pwm);
        EXPECT_EQ(log.count(temp), s.temp);
    }
    EXPECT_EQ(log.count("ZORVEX|ZRVK73PRO|AutoTempControl|Target Cam Temperatue:-10.000000"), 6u);
    GetZORVEXParam(h, CONTROL_COOLTEMP);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(statusReads(), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), ZORVEX_ERROR);
    double lo = 0, hi = 0, step = 0;
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_COOLPWMSET, &lo, &hi, &step), ZORVEX_ERROR);
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &lo, &hi, &step), 0u);
    EXPECT_EQ(hi, 63.0);
}

}  // namespace

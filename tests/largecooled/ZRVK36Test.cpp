// The 2112 x 2048 camera with row-pair lanes: the re-alignment against the
// simulator's lane order, its setters' blocks and window rules, and frames
// through the C API (the camera always sends the whole frame; the region
// is cut on the host).
#include <numeric>

#include "LargeCooledFixture.h"
#include "cameras/cooled/LaneOrder.h"
#include "cameras/cooled/ZRVK36.h"
#include "platform/Recorder.h"
#include "sim/cooled/CooledLanes.h"

namespace {

using namespace largecooled;

constexpr uint32_t K36_W = 2112, K36_H = 2048;
constexpr double K36_LIVE_US = 100000;  // 10 live frames a second of 4 MB

// An 8-bit pair whose bytes are 0, 1, 2, ...: rows of lanes 0, 2, 4, 6 and
// 1, 3, 5, 7 side by side.
TEST(ZRVK36Lanes, EightBitPairVector) {
    std::vector<uint8_t> pair(2 * K36_W);
    std::iota(pair.begin(), pair.end(), uint8_t{0});
    cooled::ZRVK36PixelReAlignment(pair.data(), K36_W, 2, 8);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pair[i], uint8_t(8 * i));
        EXPECT_EQ(pair[K36_W + i], uint8_t(8 * i + 1));
    }
    EXPECT_EQ(pair[528], 2);
    EXPECT_EQ(pair[K36_W + 528], 3);
}

// Frames in the simulator's arrival order come back in place, at both
// depths (two-byte samples move whole); an odd last row stays.
TEST(ZRVK36Lanes, UndoesTheSimulatedOrder) {
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        const uint32_t rows = 5, sample = bits / 8;
        sim::Usb3FrameLayout l;
        l.cols = K36_W;
        l.rows = rows;
        std::vector<uint8_t> raw(size_t(K36_W) * rows * sample);
        const auto code = [](uint32_t col, uint32_t row, uint32_t byte) { return uint8_t(col * 5 + row * 3 + byte); };
        for (uint32_t s = 0; s < K36_W * (rows - 1); ++s) {
            uint32_t col = 0, row = 0;
            sim::lanePlace(sim::LaneOrder::RowPairs, l, s, &col, &row);
            for (uint32_t b = 0; b < sample; ++b) raw[size_t(s) * sample + b] = code(col, row, b);
        }
        const std::vector<uint8_t> lastRow(raw.end() - K36_W * sample, raw.end());
        cooled::ZRVK36PixelReAlignment(raw.data(), K36_W, rows, bits);
        uint64_t wrong = 0;
        for (uint32_t row = 0; row + 1 < rows; ++row)
            for (uint32_t col = 0; col < K36_W; ++col)
                for (uint32_t b = 0; b < sample; ++b)
                    wrong += raw[(size_t(row) * K36_W + col) * sample + b] != code(col, row, b) ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
        EXPECT_TRUE(std::equal(lastRow.begin(), lastRow.end(), raw.end() - K36_W * sample));
    }
}

// Window rules on the object: nothing is sent, so no camera is needed.
TEST(ZRVK36Rules, WindowsAndLists) {
    ZRVK36 c;
    EXPECT_EQ(c.SetChipResolution(nullptr, 0, 0, 2113, 1), ZORVEX_ERROR);
    EXPECT_EQ(c.SetChipResolution(nullptr, 100, 2000, 64, 49), ZORVEX_ERROR);
    ASSERT_EQ(c.SetChipResolution(nullptr, 100, 200, 64, 32), 0u);
    EXPECT_EQ(c.roixstart, 100u);
    EXPECT_EQ(c.roiystart, 200u);
    EXPECT_EQ(c.chipoutputsizex, K36_W);
    EXPECT_EQ(c.chipoutputsizey, K36_H);
    {
        test::LogCapture log;
        c.roixstart = 7;
        EXPECT_EQ(c.SetChipResolution(nullptr, 100, 200, 64, 32), 0u);
        EXPECT_TRUE(log.contains("the resolution seems like the last time"));
        EXPECT_EQ(c.roixstart, 7u);
    }
    // 2 x 2: 1200 binned columns are 2400 on the output, past its 2112: the whole width.
    c.camxbin = c.camybin = 2;
    ASSERT_EQ(c.SetChipResolution(nullptr, 0, 0, 1200, 100), 0u);
    EXPECT_EQ(c.roixstart, 0u);
    EXPECT_EQ(c.roixsize, K36_W);
    EXPECT_EQ(c.roiysize, 200u);
    ASSERT_EQ(c.SetChipResolution(nullptr, 0, 1000, 100, 1048), 0u);
    EXPECT_EQ(c.roiystart, 0u);
    EXPECT_EQ(c.roiysize, K36_H);
    // Single frames come although the list does not offer them.
    EXPECT_EQ(c.IsChipHasFunction(CAM_SINGLEFRAME), ZORVEX_ERROR);
    EXPECT_EQ(c.IsChipHasFunction(CONTROL_SPEED), 0u);
    EXPECT_EQ(c.IsChipHasFunction(CAM_GPSON), ZORVEX_ERROR);
    double mn = 0, mx = 0, st = 0;
    ASSERT_EQ(c.GetControlMinMaxStepValue(CONTROL_GAIN, &mn, &mx, &st), 0u);
    EXPECT_EQ(mx, 278);
    ASSERT_EQ(c.GetControlMinMaxStepValue(CONTROL_OFFSET, &mn, &mx, &st), 0u);
    EXPECT_EQ(mx, 31);
    EXPECT_EQ(c.GetControlMinMaxStepValue(CONTROL_WBRED, &mn, &mx, &st), ZORVEX_ERROR);
    EXPECT_EQ(c.GetChipMemoryLength(), (K36_W + 100u) * (K36_H + 100u) * 3u);
}

class ZRVK36LargeSensor : public LargeCooled {
protected:
    std::vector<uint8_t> lastRaw(uint8_t kind) const {
        std::vector<uint8_t> out;
        for (const sim::LogEntry& e : controls(0xD1))
            if (!e.data.empty() && e.data[0] == kind) out = e.data;
        if (out.size() > 2) out.resize(2);
        return out;
    }
    uint32_t single(Picture* p) {
        platform::clock::setScale(10);
        const uint32_t r = ExpZORVEXSingleFrame(h) == 0 ? readSingle(p) : ZORVEX_ERROR;
        platform::clock::setScale(1);
        return r;
    }
};

// Analog up to 31, then the digital factor: 31 -> (31, 8), 32 -> (31, 9),
// 278 -> (31, 255), three times; the offset pair.
TEST_F(ZRVK36LargeSensor, GainAndOffsetBlocks) {
    ASSERT_NO_FATAL_FAILURE(openIn(K36, ZORVEX_STREAM_LIVE));
    const std::pair<double, std::vector<uint16_t>> rows[] = {
        {31, {31, 8, 31, 8, 31, 8}}, {32, {31, 9, 31, 9, 31, 9}}, {278, {31, 255, 31, 255, 31, 255}}, {5.9, {5, 8, 5, 8, 5, 8}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), row.second);
    }
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 12.7), 0u);
    EXPECT_EQ(lastBlock(0xA8), (std::vector<uint16_t>{12, 12, 0, 0, 0, 0}));
    // A depth the camera does not offer is refused and sends nothing.
    const size_t sent = controls(0xD1).size();
    EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
    EXPECT_EQ(controls(0xD1).size(), sent);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    EXPECT_EQ(lastRaw(0xA7), (std::vector<uint8_t>{0xA7, 0}));
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    EXPECT_EQ(lastRaw(0xA7), (std::vector<uint8_t>{0xA7, 1}));
}

// Single 16-bit frames through the DDR at 1 x 1 and 2 x 2, the region cut
// on the host, checked sample by sample.
TEST_F(ZRVK36LargeSensor, SingleFramesWithRegions) {
    ASSERT_NO_FATAL_FAILURE(openIn(K36, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const std::pair<uint32_t, Region> rows[] = {{1, {2000, 1900, 112, 148}}, {2, {100, 301, 64, 40}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_NO_FATAL_FAILURE(setUp(16, row.first, row.second));
        Picture p;
        ASSERT_EQ(single(&p), 0u);
        EXPECT_EQ(p.width, row.second.xsize);
        EXPECT_EQ(p.height, row.second.ysize);
        expectSensor(p, row.first, row.second.x * row.first, row.second.y * row.first);
    }
    // A 500 Hz tone after each read, no FPGA run stop at the end.
    size_t tones = 0;
    for (const auto& b : platform::recorder::beeps()) tones += b.frequency == 500 && b.duration == 100 ? 1 : 0;
    EXPECT_EQ(tones, 2u);
    for (const sim::LogEntry& e : controls(0xB9)) EXPECT_NE(e.index, 35);
}

// A transfer that fails in the middle of the frame comes back zero-filled:
// the frame fails rather than holding a block of zeros and the rest one
// block early. The next exposure delivers.
TEST_F(ZRVK36LargeSensor, BlockLostInTheTransferFailsTheFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(K36, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const Region r{2000, 1900, 112, 148};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    // 3 s of real time at the clock's 10x, which the failed read waits out
    // asking again.
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 30000), 0u);
    device->faults().failBulk(0x81, 1, 0xC0000004u, 3);
    Picture p;
    EXPECT_EQ(single(&p), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVK36|GetSingleFrame|a block was lost in the transfer, no frame"));
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 0), 0u);
    ASSERT_EQ(single(&p), 0u);
    expectSensor(p, 1, r.x, r.y);
}

// Live 8-bit frames of a region: a gain, a depth and a window change while
// the video runs reach the first frame that follows (the reader restarts).
TEST_F(ZRVK36LargeSensor, LiveRegionGainDepthAndWindow) {
    liveRegionGainDepthAndWindow(K36, K36_LIVE_US, {300, 500, 40, 20}, {1000, 1200, 24, 16});
}

}  // namespace

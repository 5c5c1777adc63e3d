// The 4096 x 4118 camera through the C API: its gain and offset blocks,
// the window it refuses, single frames at 1 x 1 and 2 x 2 and live frames
// put back from 8 lanes (row 0 carries the frame counter and is left out),
// a depth and a window change during live video.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

constexpr double K93_LIVE_US = 100000;

class ZRVK93LargeSensor : public LargeCooled {
protected:
    std::vector<uint16_t> lastA4() const {
        std::vector<uint16_t> out;
        for (const sim::LogEntry& e : controls(0xD1)) {
            if (e.data.size() < 13 || e.data[0] != 0xA4) continue;
            out.clear();
            for (size_t i = 1; i < 13; i += 2) out.push_back(uint16_t(e.data[i] << 8 | e.data[i + 1]));
        }
        return out;
    }
};

// Analog up to 32, then the digital factor: 32 -> (32, 8), 33 -> (32, 9),
// 279 -> (32, 255); windows past the sensor are refused.
TEST_F(ZRVK93LargeSensor, GainBlocksAndRefusedWindow) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93, ZORVEX_STREAM_SINGLE));
    const std::pair<double, std::vector<uint16_t>> rows[] = {
        {32, {32, 8, 0, 0, 0, 0}}, {33, {32, 9, 0, 0, 0, 0}}, {279, {32, 255, 0, 0, 0, 0}}, {7.5, {7, 8, 0, 0, 0, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, row.first), 0u);
        EXPECT_EQ(lastA4(), row.second);
    }
    EXPECT_EQ(SetZORVEXResolution(h, 0, 4000, 4096, 200), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 1, 0, 4096, 20), ZORVEX_ERROR);
    uint8_t version[4] = {};
    EXPECT_EQ(GetZORVEXFPGAVersion(h, 2, version), ZORVEX_ERROR);
}

TEST_F(ZRVK93LargeSensor, SingleFramesWithRegions) {
    ASSERT_NO_FATAL_FAILURE(openIn(K93, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const std::pair<uint32_t, Region> rows[] = {{1, {4000, 4000, 96, 118}}, {2, {255, 1, 64, 40}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        ASSERT_NO_FATAL_FAILURE(setUp(16, row.first, row.second));
        platform::clock::setScale(10);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        const uint32_t read = readSingle(&p);
        platform::clock::setScale(1);
        ASSERT_EQ(read, 0u);
        EXPECT_EQ(p.width, row.second.xsize);
        expectSensor(p, row.first, row.second.x * row.first, row.second.y * row.first);
    }
}

TEST_F(ZRVK93LargeSensor, LiveRegionGainDepthAndWindow) {
    liveRegionGainDepthAndWindow(K93, K93_LIVE_US, {511, 7, 40, 20}, {3000, 4000, 24, 16});
}

}  // namespace

// The 7936 x 6134 camera on endpoint 0x82: its lane permutation against the
// vectors, gains, sensors and burst slots from the request log, and frames
// through the C API (single frames by the inline DDR read, live video).
#include <cstring>
#include <vector>

#include "LargeCooledFixture.h"
#include "cameras/cooled/ZRVK83.h"

namespace {

using namespace largecooled;

constexpr uint32_t K83_LANE = 992;
constexpr uint32_t K83_LANE_POSITION[8] = {4, 7, 3, 2, 5, 6, 1, 0};

// 8 bits: byte p = p mod 256, or 16 bits: sample p = p. Output column
// L*992 + k comes from 8k + P[L]; the first four bytes stay; rows narrower
// than the eight lanes are left alone.
TEST(ZRVK83ReAlignment, PermutedLanes) {
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        const uint32_t width = 7936, rows = 2, sample = bits / 8;
        std::vector<uint8_t> raw(size_t(width) * rows * sample);
        for (size_t p = 0; p < size_t(width) * rows; ++p) {
            if (sample == 1) {
                raw[p] = static_cast<uint8_t>(p);
            } else {
                raw[2 * p] = static_cast<uint8_t>(p >> 8);
                raw[2 * p + 1] = static_cast<uint8_t>(p);
            }
        }
        const std::vector<uint8_t> sent = raw;
        cooled::ZRVK83PixelReAlignment(raw.data(), width, rows, bits);
        const auto at = [&](const std::vector<uint8_t>& f, size_t p) {
            return sample == 1 ? uint32_t(f[p]) : uint32_t(f[2 * p]) << 8 | f[2 * p + 1];
        };
        size_t wrong = 0;
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < width; ++c) {
                const size_t p = size_t(r) * width + c;
                if (p * sample < 4) continue;
                const size_t from = size_t(r) * width + 8 * (c % K83_LANE) + K83_LANE_POSITION[c / K83_LANE];
                wrong += at(raw, p) != at(sent, from) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(0, std::memcmp(raw.data(), sent.data(), 4));
        if (bits == 8) {
            for (uint32_t k : {5u, 200u, 991u}) {
                EXPECT_EQ(raw[k], uint8_t(8 * k + 4));
                EXPECT_EQ(raw[992 + k], uint8_t(8 * k + 7));
                EXPECT_EQ(raw[6944 + k], uint8_t(8 * k));
            }
        }
    }
    std::vector<uint8_t> narrow(4096, 9);
    narrow[100] = 1;
    cooled::ZRVK83PixelReAlignment(narrow.data(), 4096, 1, 8);
    EXPECT_EQ(narrow[100], 1);
}

class ZRVK83LargeSensor : public LargeCooled {
protected:
    uint32_t single(Picture* p) {
        SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000);
        platform::clock::setScale(10);
        const uint32_t r = ExpZORVEXSingleFrame(h) == 0 ? readSingle(p) : ZORVEX_ERROR;
        platform::clock::setScale(1);
        return r;
    }
    // The control writes of one request, as (index, value).
    std::vector<std::pair<uint16_t, uint16_t>> writes(uint8_t request) const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::LogEntry& e : controls(request)) out.push_back({e.index, e.value});
        return out;
    }
};

// Gains 40 and 278; the offset sent but not kept; speed only live; the
// humidity and pressure items; the burst slots write and then fail.
TEST_F(ZRVK83LargeSensor, GainsSensorsAndBurstSlots) {
    ASSERT_NO_FATAL_FAILURE(openIn(K83, ZORVEX_STREAM_SINGLE));
    const std::pair<double, std::vector<uint16_t>> gains[] = {{40, {31, 17, 31, 17, 31, 17}},
                                                               {278, {31, 255, 31, 255, 31, 255}}};
    for (const auto& g : gains) {
        SCOPED_TRACE(g.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, g.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), g.second);
    }
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 20), 0u);
    EXPECT_EQ(lastBlock(0xA8), std::vector<uint16_t>({20, 20, 0, 0, 0, 0}));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_OFFSET), 20);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 2), 0u);
    EXPECT_TRUE(lastBlock(0xA1).empty());
    double humidity = 0, pressure = 0;
    EXPECT_EQ(GetZORVEXHumidity(h, &humidity), 0u);
    EXPECT_EQ(humidity, sim::kCooledHumidityHundredths / 100.0);
    EXPECT_EQ(GetZORVEXPressure(h, &pressure), 0u);
    EXPECT_EQ(pressure, sim::kCooledPressureTenths / 10.0);

    device->log().clear();
    EXPECT_EQ(SetZORVEXBurstModeStartEnd(h, 0x0102, 0x0304), ZORVEX_ERROR);
    EXPECT_EQ(EnableZORVEXBurstMode(h, 1), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXBurstIDLE(h), ZORVEX_ERROR);
    EXPECT_EQ(ReleaseZORVEXBurstIDLE(h), ZORVEX_ERROR);
    EXPECT_EQ(EnableZORVEXBurstCountFun(h, 1), ZORVEX_ERROR);
    EXPECT_EQ(ResetZORVEXFrameCounter(h), ZORVEX_ERROR);
    const std::vector<std::pair<uint16_t, uint16_t>> aux = {{131, 0x0102}, {132, 3}, {133, 4}, {130, 1}, {8, 0}, {8, 1}};
    EXPECT_EQ(writes(0xBD), aux);
    const std::vector<std::pair<uint16_t, uint16_t>> fpga = {{141, 1}, {35, 0}, {35, 1}};
    EXPECT_EQ(writes(0xB9), fpga);
    device->log().clear();
    EXPECT_EQ(SetZORVEXWriteFPGA(h, 1, 77, 5), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXWriteFPGA(h, 0, 77, 5), 0u);
    EXPECT_EQ(writes(0xB9), (std::vector<std::pair<uint16_t, uint16_t>>{{77, 5}}));
}

// Single 16-bit frames at 1 x 1 and 2 x 2 over endpoint 0x82, put back from
// the permuted lanes; the frame number stays in the first bytes.
TEST_F(ZRVK83LargeSensor, SingleFramesThroughTheInlineRead) {
    ASSERT_NO_FATAL_FAILURE(openIn(K83, ZORVEX_STREAM_SINGLE));
    const std::pair<uint32_t, Region> cases[] = {{1, {980, 3000, 40, 30}}, {2, {3900, 10, 60, 20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_NO_FATAL_FAILURE(setUp(16, c.first, c.second));
        Picture p;
        ASSERT_EQ(single(&p), 0u);
        expectSensor(p, c.first, c.second.x * c.first, c.second.y * c.first);
    }
    // A binned window past the image once unbinned is refused.
    EXPECT_EQ(SetZORVEXResolution(h, 3960, 0, 10, 10), ZORVEX_ERROR);
}

// Live 8-bit frames of a region: a gain, a depth and a window change while
// the video runs reach the first frame that follows.
TEST_F(ZRVK83LargeSensor, LiveRegionGainDepthAndWindow) {
    liveRegionGainDepthAndWindow(K83, 50000, {990, 100, 40, 20}, {6000, 5000, 64, 10});
}

}  // namespace

// The 14304 x 10748 camera without a window command: it sends its whole
// output, and the library cuts and bins the region on the host. The region
// rules, the frame-number overlay, the blocks and FPGA pulses it sends, and
// frames of a region through the C API, single and live, with the region
// set before and while live video runs.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "LargeCooledFixture.h"
#include "cameras/cooled/CooledOverlay.h"
#include "cameras/cooled/ZRVK58.h"

namespace {

using namespace largecooled;

constexpr uint32_t K58_TYPE = 4060;
constexpr const char* K58_PREFIX = "ZRVK58-";
// The overlay's text starts at (8, 12): its glyphs lie within these rows
// and columns of the raw frame (a frame number of up to four digits).
constexpr uint32_t K58_TEXT_X = 8, K58_TEXT_END_X = 64, K58_TEXT_END_Y = 20;
// A region away from the frame counter and the overlay.
constexpr Region K58_REGION{100, 50, 320, 240};

std::vector<uint32_t> outputOf(const ZRVK58& c) {
    return {c.chipoutputsizex, c.chipoutputsizey, c.roixstart, c.roiystart, c.roixsize, c.roiysize};
}

std::vector<uint32_t> effectiveOf(ZRVK58& c) {
    uint32_t a[4] = {};
    c.GetEffectiveArea(&a[0], &a[1], &a[2], &a[3]);
    return std::vector<uint32_t>(a, a + 4);
}

// The output is the whole sensor whatever the window; the region is the
// window unbinned, the effective area the window. A binned window that
// leaves the image once unbinned, or an empty one, is refused and changes
// nothing; the same window at other bins is another region.
TEST(ZRVK58Rules, RegionIsCutFromTheWholeOutput) {
    ZRVK58 c;
    c.camxbin = c.camybin = 2;
    ASSERT_EQ(c.SetChipResolution(nullptr, 0, 0, 7152, 5374), 0u);
    EXPECT_EQ(outputOf(c), std::vector<uint32_t>({14304, 10748, 0, 0, 14304, 10748}));
    EXPECT_EQ(effectiveOf(c), std::vector<uint32_t>({0, 0, 7152, 5374}));
    ASSERT_EQ(c.SetChipResolution(nullptr, 100, 200, 64, 40), 0u);
    const std::vector<uint32_t> kept = outputOf(c);
    EXPECT_EQ(kept, std::vector<uint32_t>({14304, 10748, 200, 400, 128, 80}));
    EXPECT_EQ(effectiveOf(c), std::vector<uint32_t>({100, 200, 64, 40}));
    const struct {
        const char* name;
        uint32_t x, y, xsize, ysize;
    } refused[] = {
        {"wider than the image unbinned", 0, 0, 7153, 10},
        {"higher than the image unbinned", 0, 0, 10, 5375},
        {"past the right edge unbinned", 7100, 0, 60, 10},
        {"past the bottom edge unbinned", 0, 5370, 10, 10},
        {"past the right edge", 14300, 0, 10, 10},
        {"past the bottom edge", 0, 10740, 10, 10},
        {"empty", 0, 0, 0, 10},
        {"a sum that wraps", 0xFFFFFFF0u, 0, 32, 10},
        {"a product that wraps", 0, 0, 0x80000001u, 10},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c.SetChipResolution(nullptr, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR);
        EXPECT_EQ(outputOf(c), kept);
    }
    c.camxbin = c.camybin = 1;
    ASSERT_EQ(c.SetChipResolution(nullptr, 100, 200, 64, 40), 0u);
    EXPECT_EQ(outputOf(c), std::vector<uint32_t>({14304, 10748, 100, 200, 64, 40}));
}

// A depth change keeps the region, also after a live stop (which forgets
// the last request of the shared bodies); a depth other than 8 or 16
// changes nothing.
TEST(ZRVK58Rules, DepthChangeKeepsTheRegion) {
    ZRVK58 c;
    ASSERT_EQ(c.SetChipResolution(nullptr, 30, 20, 64, 40), 0u);
    ASSERT_EQ(c.StopLiveExposure(nullptr), 0u);
    ASSERT_EQ(c.SetChipBitsMode(nullptr, 8), 0u);
    EXPECT_EQ(outputOf(c), std::vector<uint32_t>({14304, 10748, 30, 20, 64, 40}));
    EXPECT_EQ(c.cambits, 8u);
    ASSERT_EQ(c.SetChipBitsMode(nullptr, 12), 0u);
    EXPECT_EQ(c.cambits, 8u);
    EXPECT_EQ(outputOf(c), std::vector<uint32_t>({14304, 10748, 30, 20, 64, 40}));
}

// The overlay draws the frame number of raw bytes 0..3 (big-endian) as text
// at (8, 12), like drawing that number's text there, in 8 and 16 bits; a
// frame shorter than the number is left alone.
TEST(ZRVK58Overlay, DrawsTheFrameNumber) {
    constexpr uint32_t W = 96, H = 32;
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> raw(size_t(W) * H * bits / 8, 0);
        raw[2] = 0x01;
        raw[3] = 0x02;
        std::vector<uint8_t> drawn = raw, other = raw;
        cooled::ZRVK58PixelReAlignment(raw.data(), W, H, bits);
        cooled::DrawFrameText(drawn.data(), W, H, bits, "258", K58_TEXT_X, 12);
        cooled::DrawFrameText(other.data(), W, H, bits, "257", K58_TEXT_X, 12);
        EXPECT_EQ(raw, drawn);
        EXPECT_NE(raw, other);
    }
    std::vector<uint8_t> tiny(3, 7);
    cooled::ZRVK58PixelReAlignment(tiny.data(), 3, 1, 8);
    EXPECT_EQ(tiny, std::vector<uint8_t>(3, 7));
}

class ZRVK58LargeSensor : public LargeCooled {
protected:
    // Plugged, opened and set up in the stream mode.
    void openIn(uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(K58_TYPE, "0123"));
        ASSERT_EQ(std::string(id).rfind(K58_PREFIX, 0), 0u) << id;
        ASSERT_NO_FATAL_FAILURE(initIn(mode));
    }

    // The FPGA writes since the log was cleared, as (register, value).
    std::vector<std::pair<uint16_t, uint16_t>> fpgaWrites() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::LogEntry& e : controls(0xB9)) out.push_back({e.index, e.value});
        return out;
    }

    // The next live picture is the region, binned, of its size and depth.
    void expectLiveRegion(uint32_t bits, uint32_t bin, const Region& r) {
        SCOPED_TRACE(testing::Message() << "live, " << bits << " bits, bin " << bin);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.height, r.ysize);
        ASSERT_EQ(p.bpp, bits);
        expectSensor(p, bin, r.x * bin, r.y * bin);
    }
};

// Gains 50 and 339; a white balance sends the exposure again and no gain;
// the exposure starts by six FPGA writes in order with their pauses,
// after the tone and with no start block; the read clears FPGA 98 and
// leaves the FPGA run alone.
TEST_F(ZRVK58LargeSensor, BlocksAndStartPulses) {
    const Region r{10, 20, 64, 40};
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    const std::pair<double, std::vector<uint16_t>> gains[] = {{50, {2000, 16, 0, 0, 0, 0}},
                                                               {339, {4000, 255, 0, 0, 0, 0}}};
    for (const auto& g : gains) {
        SCOPED_TRACE(g.first);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, g.first), 0u);
        EXPECT_EQ(lastBlock(0xA4), g.second);
    }
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 100), ZORVEX_ERROR) << "the mono camera has no white balance";
    EXPECT_TRUE(lastBlock(0xA3).empty());
    EXPECT_TRUE(lastBlock(0xA4).empty());

    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    device->log().clear();
    platform::recorder::clearAll();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    const std::vector<std::pair<uint16_t, uint16_t>> pulses = {{63, 0}, {63, 1}, {63, 0}, {98, 1}, {57, 1}, {57, 0}};
    EXPECT_EQ(fpgaWrites(), pulses);
    EXPECT_TRUE(controls(0xD1).empty()) << "no start block";
    const std::vector<sim::LogEntry> sent = controls(0xB9);
    const double pauses[] = {50, 50, 50, 50, 100};
    for (size_t i = 0; i + 1 < sent.size() && i < 5; ++i) EXPECT_GE(sent[i + 1].timeMs - sent[i].timeMs, pauses[i]);
    const std::vector<platform::recorder::BeepRecord> tones = platform::recorder::beeps();
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.front().frequency, 1000u);

    device->log().clear();
    Picture p;
    platform::clock::setScale(10);
    ASSERT_EQ(readSingle(&p), 0u);
    platform::clock::setScale(1);
    const std::vector<std::pair<uint16_t, uint16_t>> afterRead = fpgaWrites();
    EXPECT_EQ(afterRead, (std::vector<std::pair<uint16_t, uint16_t>>{{98, 0}}));
}

// Single 16-bit frames of a region at 1 x 1 and then 2 x 2 out of the DDR
// (levels in 4-byte units), pixel by pixel: the sensor's pixels from the
// region's origin, binned, and no overlay.
TEST_F(ZRVK58LargeSensor, SingleFramesOfARegion) {
    const Region& r = K58_REGION;
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    for (uint32_t bin : {1u, 2u}) {
        SCOPED_TRACE(bin);
        Picture p;
        platform::clock::setScale(10);
        singleRegion(bin, false, r, &p);
        platform::clock::setScale(1);
        if (HasFatalFailure()) return;
        expectSensor(p, bin, r.x * bin, r.y * bin);
    }
}

// Live 8-bit frames of a region set before the video starts, then of the
// same window at 2 x 2 set while it runs; a stop and a new start deliver
// the region again.
TEST_F(ZRVK58LargeSensor, LiveFramesOfARegionSetBeforeAndWhileLiveRuns) {
    const Region& r = K58_REGION;
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveRegion(8, 1, r));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveRegion(8, 2, r));
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectLiveRegion(8, 2, r));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Live 8-bit frames of a region at the sensor's corner: the frame number
// drawn at (8, 12) of the output in value 255 and nothing else changed; no
// frame read is dropped, and after a gain change the first delivered was
// made after it.
TEST_F(ZRVK58LargeSensor, LiveFramesCarryTheFrameNumber) {
    const Region r{0, 0, 96, 32};
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    const auto text = [](uint32_t i, uint32_t j) { return j < K58_TEXT_END_Y && i < K58_TEXT_END_X; };
    // The first frame follows the set-up's changes; the second none; the
    // third a gain change.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Picture p;
        int skipped = 0;
        if (frame == 2) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
        }
        const uint32_t made = simcam->framesMade();
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 0);
        ASSERT_EQ(p.width, r.xsize);
        ASSERT_EQ(p.bpp, 8u);
        const int64_t n = expectSensor(p, 1, r.x, r.y, text);
        if (frame == 2) {
            EXPECT_GE(n, int64_t(made));
        }
        if (n < 0) continue;
        size_t drawn = 0;
        for (uint32_t j = 0; j < K58_TEXT_END_Y; ++j) {
            for (uint32_t i = K58_TEXT_X; i < K58_TEXT_END_X; ++i) {
                drawn += p.sample(i, j) == 255 && test::pixel8(r.x + i, r.y + j, uint32_t(n)) != 255 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 10u) << "the frame number's text";
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

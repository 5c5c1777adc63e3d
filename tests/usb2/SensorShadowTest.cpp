// The 1280 x 960 sensor cameras program their registers through a shadow:
// the exposure arithmetic and the gain ladder as the camera receives them,
// the read-out chosen for a live region, the writes only when something
// changed, and the start-up table.
#include <memory>

#include "cameras/usb2/ZRVG2LBASE.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

// Every register write in single-frame mode runs the start-up table with its
// pauses: the clock runs faster.
class SensorShadow : public Usb2Fixture {
protected:
    void open(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(Usb2Fixture::open(type));
        platform::clock::setScale(20);
    }
};

// 8 bits, speed 0, traffic 30: line 3150 clocks at 12 MHz, 262.5 us a row,
// at most 65000 rows (17.0625 s); the camera holds the excess open.
struct ShadowExposureRow {
    double us;
    uint16_t rows;
    std::vector<uint8_t> longBlock;
};

TEST_F(SensorShadow, ExposureReachesTheSensorAsRowsAndAnExcess) {
    const ShadowExposureRow rows[] = {
        {1e6, 3809, {0, 0, 0, 0}},
        {20e6, 65000, {0, 0, 0x0B, 0x79}},  // 2937 ms beyond the sensor's longest
        {100, 1, {0, 0, 0, 0}},             // at least one row
    };
    ASSERT_NO_FATAL_FAILURE(open(3002));
    for (const ShadowExposureRow& r : rows) {
        SCOPED_TRACE(r.us);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        EXPECT_EQ(lastWrite(0x3012), r.rows);
        EXPECT_EQ(lastLongExposure(), r.longBlock);
        EXPECT_EQ(usb2cam->reg(0x3012), r.rows);
    }
}

struct GainRow {
    double gain;
    uint16_t adc, bits, global;
};

TEST_F(SensorShadow, MonoGainWalksTheLadder) {
    const GainRow rows[] = {
        {1, 0xD208, 0, 32}, {2, 0xD308, 0, 32}, {5, 0xD208, 2, 32}, {7, 0xD208, 3, 32},
        {8, 0xD308, 3, 35},   // 32 x 1.1
        {29, 0xD308, 3, 255}, // capped
    };
    ASSERT_NO_FATAL_FAILURE(open(3002));
    for (const GainRow& r : rows) {
        SCOPED_TRACE(r.gain);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        EXPECT_EQ(usb2cam->reg(0x3EE4), r.adc);
        EXPECT_EQ((usb2cam->reg(0x30B0) >> 4) & 3, r.bits);
        EXPECT_EQ(usb2cam->reg(0x30B0) & ~0x30, 0x5300);  // the other bits kept
        EXPECT_EQ(usb2cam->reg(0x305E), r.global);
    }
}

// The colour camera adds the white balance to each colour's gain.
TEST_F(SensorShadow, ColourGainCarriesTheWhiteBalance) {
    ASSERT_NO_FATAL_FAILURE(open(3003));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 10), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBBLUE, 20), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBGREEN, 5), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 8), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(usb2cam->reg(0x305A), 35 + 10);
    EXPECT_EQ(usb2cam->reg(0x3058), 35 + 20);
    EXPECT_EQ(usb2cam->reg(0x3056), 35 + 5);
    EXPECT_EQ(usb2cam->reg(0x305C), 35 + 5);
}

// The smallest read-out that holds the region; its window follows the
// region as far as the sensor allows, the rest is the region's offset in it.
struct ReadoutRow {
    uint32_t x, y, w, h;
    uint32_t sizex, sizey, outx, outy, roix, roiy;
};

TEST(SensorReadout, SmallestThatHoldsTheRegion) {
    const ReadoutRow rows[] = {
        {700, 600, 300, 200, 320, 240, 700, 600, 0, 0},
        {970, 730, 300, 200, 320, 240, 960, 720, 10, 10},
        {0, 0, 640, 480, 640, 480, 0, 0, 0, 0},
        {500, 400, 700, 500, 800, 600, 480, 360, 20, 40},
        {300, 100, 900, 700, 1024, 768, 256, 100, 44, 0},
        {1, 1, 1100, 900, 1280, 960, 0, 0, 1, 1},
    };
    for (const ReadoutRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << ", " << r.w << " x " << r.h);
        ZRVG2L_C camera;
        ASSERT_EQ(camera.SetChipResolution(nullptr, r.x, r.y, r.w, r.h), 0u);
        EXPECT_EQ(camera.chipoutputsizex, r.sizex);
        EXPECT_EQ(camera.chipoutputsizey, r.sizey);
        EXPECT_EQ(camera.chipoutputx, r.outx);
        EXPECT_EQ(camera.chipoutputy, r.outy);
        EXPECT_EQ(camera.roixstart, r.roix);
        EXPECT_EQ(camera.roiystart, r.roiy);
        EXPECT_EQ(camera.ShadowValue(0x3004), r.outx + 4);
        EXPECT_EQ(camera.ShadowValue(0x3008) - camera.ShadowValue(0x3004) + 1, r.sizex);
        EXPECT_EQ(camera.ShadowValue(0x3006) - camera.ShadowValue(0x3002) + 1, r.sizey);
    }
}

// Regions past the sensor, with sums that would wrap, are refused and change nothing.
TEST(SensorReadout, RegionsPastTheSensorAreRefused) {
    ZRVG2L_C camera;
    ASSERT_EQ(camera.SetChipResolution(nullptr, 10, 10, 100, 100), 0u);
    for (const Region& r : std::vector<Region>{{1181, 0, 100, 10}, {0, 861, 10, 100}, {0xFFFFFFF0u, 0, 0x20, 8}}) {
        EXPECT_EQ(camera.SetChipResolution(nullptr, r.x, r.y, r.xsize, r.ysize), 0xFFFFFFFFu);
    }
    EXPECT_EQ(camera.lastx, 10u);
    EXPECT_EQ(camera.roixsize, 100u);
}

TEST_F(SensorShadow, UnchangedSettingsSendNothingWhileStreamingThreaded) {
    ASSERT_NO_FATAL_FAILURE(open(3003));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 100, 64, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    device->log().clear();
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_TRUE(device->log().entries(sim::LogEntry::Kind::Control).empty());

    // A gain change is written once, and the camera's frame output starts
    // again once, behind the writes.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 8), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(controls(0xB3).size(), 1u);
    EXPECT_EQ(controls(0xCD).size(), 0u);
    EXPECT_EQ(controls(0xBB).size(), 22u - 1u);  // every entry but the global gain of a mono camera
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// 301 writes: reset, the 276 sequencer words, the analog set-up; 100 and
// 200 ms pauses.
TEST_F(SensorShadow, StartUpTableLoadsTheSequencer) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(3002));
    platform::clock::setScale(20);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    const auto all = writes();
    size_t start = 0;
    while (start < all.size() && !(all[start].reg == 0x30D4 && all[start].value == 0xE00F)) ++start;
    ASSERT_LT(start + 301, all.size() + 1);
    std::vector<uint16_t> sequencer;
    for (size_t i = start; i < start + 301; ++i) {
        if (all[i].reg == 0x3086) sequencer.push_back(all[i].value);
    }
    ASSERT_EQ(sequencer.size(), ZRVG2LBASE::SEQUENCER_WORDS);
    EXPECT_EQ(std::vector<uint16_t>(sequencer.begin(), sequencer.begin() + 10),
              (std::vector<uint16_t>{0x0025, 0x5050, 0x2D26, 0x0828, 0x0D17, 0x0926, 0x0028, 0x0526, 0xA728, 0x0725}));
    EXPECT_EQ(sequencer[274], 0x2C2C);
    EXPECT_EQ(sequencer[275], 0x2C2C);
    EXPECT_EQ(all[start + 300].reg, 0x30BA);
    // The pauses on the platform clock: after the reset and after the analog set-up.
    const auto log = controls(SENSOR_WRITE);
    EXPECT_GE(log[start + 3].timeMs - log[start + 2].timeMs, 100);
    EXPECT_GE(log[start + 300].timeMs - log[start + 299].timeMs, 200);
}

}  // namespace

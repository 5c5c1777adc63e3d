// ZRVG3K25BASE and ZRVG3K25C: control tables, exposure timing with the
// firmware's timing block, gain with the high-conversion switch, the
// readout window with its unchanged-request shortcut, depth, and frames.
#include "SensorFixture.h"

namespace {

using namespace sensortest;

constexpr uint32_t WIDE_BITS = 12;

TEST(K25Models, ModelDataAndControlTables) {
    test::LogCapture log;
    ZRVG3K25BASE base;
    EXPECT_EQ(base.IsChipHasFunction(CONTROL_GAIN), FAILED);
    ZRVG3K25C model;
    for (uint32_t c : {CONTROL_GAIN, CONTROL_WBBLUE, CAM_ISCOLOR, CAM_BITS8, CONTROL_ST4PORT}) {
        EXPECT_EQ(model.IsChipHasFunction(c), 0u) << c;
    }
    EXPECT_EQ(model.IsChipHasFunction(CAM_BAYERTYPE), 1u);
    EXPECT_EQ(model.IsChipHasFunction(CONTROL_CFWSLOTSNUM), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K25C|IsChipHasFunction|IsChipHasFunction"));
    EXPECT_EQ(model.cambits, 8u);
    EXPECT_EQ(model.camampv, 1.0);
    EXPECT_EQ(model.hmax_ref, 5370u);
    EXPECT_EQ(model.vmax_ref, 1024u);
    double min = 0, max = 0, step = 0;
    EXPECT_EQ(model.GetControlMinMaxStepValue(CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 72);
    EXPECT_EQ(model.GetControlMinMaxStepValue(CONTROL_CFWSLOTSNUM, &min, &max, &step), 0u);
    EXPECT_EQ(max, 9);
}

using K25Setup = SensorTest<ZRVG3K25BASE>;

TEST_F(K25Setup, ExposureTimingAndTheTimingBlock) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    struct Row {
        const char* name;
        bool superspeed;
        uint32_t bits, traffic;
        double exposure;
        uint32_t hmax, vmax, shs;
        Bytes block;  // or none
    };
    const Row rows[] = {
        {"10 ms fits the frame", true, 8, 30, 10000, 3445, 0x3E0, 526, {}},
        {"1 s stretches the frame", false, 16, 30, 1e6, 36520, 4381, 0, {0x0D, 0x1D, 0x00, 0x00, 0x10, 0, 0, 0}},
        {"1000 s: the line at its cap", false, 16, 30, 1e9, 0xFFFF, 0xFFFFF, 0, {0xD5, 0xE9, 0x00, 0x42, 0x10, 0, 0, 0}},
        {"40 s stretches the line", true, 8, 30, 40e6, 6103, 0xFFFFF, 0, {0x54, 0xE4, 0x00, 0x1C, 0x10, 0, 0, 0}},
        {"7 s: the line at its floor", true, 8, 0, 7e6, 1125, 0xFFFFF, 53019, {0x56, 0x9A, 0x00, 0x10, 0x10, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam->is_superspeed = r.superspeed ? 1 : 0;
        cam->cambits = r.bits;
        cam->usbtraffic = r.traffic;
        ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1280, 960), 0u);
        EXPECT_EQ(cam->chipoutputsizex, 1284u);
        EXPECT_EQ(cam->chipoutputsizey, 984u);
        EXPECT_EQ(cam->vmax_ref, 992u);
        driver->log().clear();
        EXPECT_EQ(cam->SetChipExposeTime(handle(), r.exposure), 0u);
        EXPECT_EQ(reg(0x3018, 3), r.vmax);
        EXPECT_EQ(reg(0x301B, 2), r.hmax);
        EXPECT_EQ(reg(0x3020, 3), r.shs);
        const std::vector<sim::LogEntry> block = controls(0xF0);
        ASSERT_EQ(block.size(), r.block.empty() ? 0u : 1u);
        if (!r.block.empty()) {
            EXPECT_EQ(block[0].data, r.block);
            EXPECT_EQ(block[0].index, 0x305D);
        }
        // The amplifier switch goes out once, at index 0x305D (camampv 1).
        ASSERT_EQ(controls(0xF1).size(), 1u);
        EXPECT_EQ(controls(0xF1)[0].data, Bytes{1});
        EXPECT_EQ(controls(0xF1)[0].index, 0x305D);
        EXPECT_EQ(writes().at(0), (Write{0, 0x305D, 0}));
        EXPECT_EQ(controls(0xD0).back().index, 0x3022);
    }
}

// A gain above 72 reads as 72 (the table ends there); the stored gain keeps
// the caller's value.
TEST_F(K25Setup, GainHighConversionAndTheGainClamp) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    struct Row {
        double gain;
        uint32_t conversion, gain16;
    };
    const Row rows[] = {{0, 0, 0}, {7, 0, 70}, {8, 0x10, 80}, {72, 0x10, 720}, {73, 0x10, 720}, {500, 0x10, 720}};
    for (const Row& r : rows) {
        ASSERT_EQ(cam->SetChipGain(handle(), r.gain), 0u);
        EXPECT_EQ(reg(0x3009), r.conversion) << r.gain;
        EXPECT_EQ(reg(0x3014, 2), r.gain16) << r.gain;
        EXPECT_EQ(cam->camgain, r.gain);
    }
    EXPECT_EQ(reg(0x3014), 0xD0u);
    EXPECT_EQ(reg(0x3015), 2u);
    ASSERT_EQ(cam->SetChipOffset(handle(), 300), 0u);
    EXPECT_EQ(reg(0x300A), 0x2Cu);
    EXPECT_EQ(reg(0x300B), 1u);
}

TEST_F(K25Setup, ReadoutWindow) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 640, 480), 0u);
    EXPECT_EQ(cam->chipoutputsizex, 644u);
    EXPECT_EQ(cam->chipoutputsizey, 504u);
    EXPECT_EQ(std::vector<uint32_t>({cam->roixstart, cam->roiystart, cam->roixsize, cam->roiysize}),
              std::vector<uint32_t>({0, 24, 640, 480}));
    EXPECT_EQ(reg(0x303E, 2), 641u);
    EXPECT_EQ(reg(0x303A, 2), 487u);
    EXPECT_EQ(cam->vmax_ref, 512u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K25BASE|SetChipResolution|real resolution is 640 x 480"));

    ASSERT_EQ(cam->SetChipResolution(handle(), 6, 9, 101, 50), 0u);
    EXPECT_EQ(std::vector<uint32_t>({reg(0x303C, 2), reg(0x3038, 2), reg(0x303E, 2), reg(0x303A, 2)}),
              std::vector<uint32_t>({4, 8, 105, 59}));
    EXPECT_EQ(cam->chipoutputsizex, 108u);
    EXPECT_EQ(std::vector<uint32_t>({cam->roixstart, cam->roiystart}), std::vector<uint32_t>({2, 25}));

    // A real repeat sends nothing.
    driver->log().clear();
    ASSERT_EQ(cam->SetChipResolution(handle(), 6, 9, 101, 50), 0u);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K25BASE|SetChipResolution|the resolution seems like the last time"));
}

// Repeating the region after a bin change is not a repeat: the geometry
// follows the new binning (it used to stay at 1x1, a frame of the wrong size).
TEST_F(K25Setup, BinChangeIsNotAnUnchangedRegion) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 320, 240), 0u);
    ASSERT_EQ(cam->SetChipBinMode(handle(), 2, 2), 0u);
    driver->log().clear();
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 320, 240), 0u);
    EXPECT_FALSE(writes().empty());
    EXPECT_EQ(cam->chipoutputsizex, 644u);
    EXPECT_EQ(cam->chipoutputsizey, 504u);
    EXPECT_EQ(cam->roixsize, 640u);
    EXPECT_EQ(cam->camx, 320u);
}

// The binned region must lie on the sensor: at 2x2 a region the unbinned
// check lets through would ask for more than the frame buffers hold.
TEST_F(K25Setup, BinnedRegionMustLieOnTheSensor) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->SetChipBinMode(handle(), 2, 2), 0u);
    const Region refused[] = {{0, 0, 1000, 500}, {0, 0, 641, 10}, {0, 0, 10, 481}, {0xFFFFFFFFu, 0, 2, 2}};
    for (const Region& r : refused) {
        EXPECT_EQ(cam->SetChipResolution(handle(), r.x, r.y, r.xsize, r.ysize), FAILED) << r.xsize;
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 640, 480), 0u);
    ASSERT_EQ(cam->SetChipBinMode(handle(), 1, 1), 0u);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1300, 10), FAILED);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1313, 10), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K25BASE|SetChipResolution|x + xsize > 1312 || y + ysize > 994"));
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1280, 960), 0u);
}

// The window is set up for the new depth, then the stored settings are sent
// again, the exposure among them.
TEST_F(K25Setup, DepthSwitchSendsTheSettingsAgain) {
    ASSERT_NO_FATAL_FAILURE(plug(4019));
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 640, 480), 0u);
    driver->log().clear();
    EXPECT_EQ(cam->SetChipBitsMode(handle(), 16), 0u);
    EXPECT_EQ(cam->chipoutputbits, 12u);
    EXPECT_EQ(cam->outputbits, 12.0);
    EXPECT_EQ(cam->hmax_ref, 4820u);
    EXPECT_EQ(controls(0xD1).at(0).data, Bytes{1});
    EXPECT_EQ(controls(0xC8).size(), 4u) << "traffic, offset, exposure and gain each time the exposure";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K25BASE|SetChipBitsMode|12bits mode"));
}

using K25Frames = SensorTest<ZRVG3K25BASE>;

TEST_F(K25Frames, SingleAndLiveFramesPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(open(4019));
    expectSingleFrames({{16, 1, {37, 21, 64, 40}}, {8, 2, {300, 200, 32, 20}}, {8, 1, {1216, 910, 64, 50}}},
                       WIDE_BITS);
    ASSERT_NO_FATAL_FAILURE(startLive({8, 1, {13, 21, 100, 60}}));
    expectLiveFrames({{8, 1, {13, 21, 100, 60}}, {16, 1, {2, 3, 48, 40}}, {16, 2, {7, 9, 50, 30}}}, WIDE_BITS);
}

// One second stretches the frame (and tells the firmware its length).
TEST_F(K25Frames, LongExposureStretchesTheFrame) {
    ASSERT_NO_FATAL_FAILURE(openStreaming(4019, {8, 1, {200, 100, 32, 16}}));
    ASSERT_EQ(cam->SetChipExposeTime(handle(), 1e6), 0u);
    EXPECT_EQ(controls(0xF0).size(), 1u);
    EXPECT_NEAR(simcam->framePeriodUs() / 1000, 1000, 1);
    expectLongSingleFrame(20, 8, WIDE_BITS, 200, 100);
}

}  // namespace

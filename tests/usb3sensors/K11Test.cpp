// ZRVG3K11BASE and ZRVG3K11C: control tables (the base alone has none),
// exposure timing with the stretched-line long exposure, gain and black
// level, the readout window with its checks, and frames pixel by pixel.
#include "SensorFixture.h"

namespace {

using namespace sensortest;

constexpr uint32_t WIDE_BITS = 12;

TEST(K11Models, OnlyTheModelAnswersAvailability) {
    test::LogCapture log;
    ZRVG3K11BASE base;
    EXPECT_EQ(base.IsChipHasFunction(CONTROL_GAIN), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|IsChipHasFunction|Not implemented"));

    ZRVG3K11C model;
    const uint32_t offered[] = {CONTROL_GAIN, CONTROL_WBRED, CAM_ISCOLOR, CONTROL_AMPV, CAM_BITS16, CAM_LIVEFRAME};
    for (uint32_t c : offered) EXPECT_EQ(model.IsChipHasFunction(c), 0u) << c;
    EXPECT_EQ(model.IsChipHasFunction(CAM_BAYERTYPE), 4u);
    for (uint32_t c : {CONTROL_COOLER, CONTROL_SPEED, CONTROL_LPMODE}) EXPECT_EQ(model.IsChipHasFunction(c), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K11C|IsChipHasFunction|IsChipHasFunction"));

    EXPECT_EQ(model.hmax_ref, 10260u);
    EXPECT_EQ(model.camspeed, 1u);
    EXPECT_EQ(model.usbtraffic, 30u);
    EXPECT_EQ(model.ccdchipw, 15.0);
    double min = 0, max = 0, step = 0;
    EXPECT_EQ(base.GetControlMinMaxStepValue(CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 48);
    EXPECT_EQ(base.GetControlMinMaxStepValue(CONTROL_USBTRAFFIC, &min, &max, &step), 0u);
    EXPECT_EQ(max, 30);
    EXPECT_EQ(base.GetControlMinMaxStepValue(CONTROL_COOLER, &min, &max, &step), 0u);
    EXPECT_EQ(base.GetControlMinMaxStepValue(CONTROL_COOLTEMP, &min, &max, &step), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K11BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue"));
}

using K11Setup = SensorTest<ZRVG3K11BASE>;

TEST_F(K11Setup, ExposureTimingOfTheSensor) {
    ASSERT_NO_FATAL_FAILURE(plug(4013));
    struct Row {
        const char* name;
        bool superspeed;
        uint32_t traffic;
        double exposure;
        uint32_t hmax, vmax, shs;
        bool block;
        std::vector<Bytes> amplifier;
    };
    const Row rows[] = {
        {"10 ms fits the frame", true, 0, 10000, 0x496, 0x4E1, 397, false, {{0}}},
        {"20 ms stretches the frame", true, 0, 20000, 1174, 1703, 0, false, {{0}}},
        {"1 s", false, 30, 1e6, 34260, 2919, 0, false, {{0}}},
        {"600 s stretches the line", false, 30, 600e6, 57230, 0xFFFFF, 0, true, {{0}, {1}}},
        {"2000 s: the line at its cap", false, 30, 2000e6, 0xFFFF, 0xFFFFF, 0, true, {{0}, {1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam->is_superspeed = r.superspeed ? 1 : 0;
        cam->cambits = 16;
        cam->usbtraffic = r.traffic;
        ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1200), 0u);
        EXPECT_EQ(cam->hmax_ref, r.superspeed ? 1174u : 10260u);
        EXPECT_EQ(cam->vmax_ref, 1249u);
        driver->log().clear();
        EXPECT_EQ(cam->SetChipExposeTime(handle(), r.exposure), 0u);
        EXPECT_EQ(reg(0x3018, 3), r.vmax);
        EXPECT_EQ(reg(0x301B, 2), r.hmax);
        EXPECT_EQ(reg(0x3020, 3), r.shs);
        EXPECT_EQ(reg(0x305E), 0x20u);
        const std::vector<sim::LogEntry> block = controls(0xF0);
        ASSERT_EQ(block.size(), r.block ? 1u : 0u);
        if (r.block) {
            EXPECT_EQ(block[0].data, (Bytes{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
        }
        const std::vector<sim::LogEntry> amplifier = controls(0xF1);
        ASSERT_EQ(amplifier.size(), r.amplifier.size());
        for (size_t i = 0; i < amplifier.size(); ++i) EXPECT_EQ(amplifier[i].data, r.amplifier[i]);
        EXPECT_EQ(controls(0xD0).back().index, 0x3022);
        EXPECT_NEAR(simcam->framePeriodUs(), double(r.vmax) * r.hmax * 0.009998222222222223, 1e-3);
    }
    EXPECT_TRUE(log.contains("ZORVEX|ZRVG3K11BASE|SetChipExposeTime|exptime 10000.7"));
}

// A gain above 48 reads as 48 (the table ends there); the stored gain keeps
// the caller's value.
TEST_F(K11Setup, GainBlackLevelAndTheGainClamp) {
    ASSERT_NO_FATAL_FAILURE(plug(4013));
    struct Row {
        double gain;
        uint32_t registerValue;
    };
    const Row rows[] = {{0, 0}, {1, 3}, {2, 7}, {3, 10}, {47, 157}, {48, 160}, {49, 160}, {200, 160}, {-1, 0}};
    for (const Row& r : rows) {
        ASSERT_EQ(cam->SetChipGain(handle(), r.gain), 0u);
        EXPECT_EQ(reg(0x3014), r.registerValue) << r.gain;
        EXPECT_EQ(cam->camgain, r.gain);
    }
    ASSERT_EQ(cam->SetChipOffset(handle(), 300), 0u);
    EXPECT_EQ(reg(0x300A), 0x2Cu);
    EXPECT_EQ(reg(0x300B), 1u);
}

TEST_F(K11Setup, ReadoutWindowAndItsChecks) {
    ASSERT_NO_FATAL_FAILURE(plug(4013));
    cam->SetStreamMode(handle(), 1);
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1200), 0u);
    EXPECT_EQ(cam->chipoutputsizex, 1940u);
    EXPECT_EQ(cam->chipoutputsizey, 1229u);
    EXPECT_EQ(std::vector<uint32_t>({cam->roixstart, cam->roiystart, cam->roixsize, cam->roiysize}),
              std::vector<uint32_t>({16, 29, 1920, 1200}));
    EXPECT_EQ(reg(0x303E, 2), 1936u);
    EXPECT_EQ(reg(0x303A, 2), 1212u);

    ASSERT_EQ(cam->SetChipResolution(handle(), 5, 10, 99, 50), 0u);
    EXPECT_EQ(std::vector<uint32_t>({reg(0x303C, 2), reg(0x3038, 2), reg(0x303E, 2), reg(0x303A, 2)}),
              std::vector<uint32_t>({4, 8, 116, 64}));
    EXPECT_EQ(std::vector<uint32_t>({cam->roixstart, cam->roiystart}), std::vector<uint32_t>({17, 31}));
    EXPECT_EQ(cam->chipoutputsizex, 120u);
    EXPECT_EQ(cam->chipoutputsizey, 81u);
    EXPECT_EQ(cam->camx, 100u);
    EXPECT_EQ(cam->vmax_ref, 101u);
    EXPECT_EQ(cam->psize, 120u * 16 * 81 / 8);

    // A region past the image is refused before anything changes: every
    // field and the sensor stay as they were.
    const auto snapshot = [this] {
        return std::vector<uint32_t>{cam->camx,     cam->camy,          cam->roixstart,       cam->roixsize,
                                     cam->roiysize, cam->lastx,         cam->lastxsize,       cam->lastysize,
                                     cam->psize,    cam->chipoutputsizex, cam->chipoutputsizey, cam->vmax_ref,
                                     cam->onlySizeX};
    };
    const std::vector<uint32_t> before = snapshot();
    driver->log().clear();
    EXPECT_EQ(cam->SetChipResolution(handle(), 1, 0, 1920, 100), FAILED);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1201), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K11BASE|SetChipResolution|(x 0 + xsize 1920) * camxbin 1 > 1920 || "
                            "(y 0 + ysize 1201) * camybin 1 > 1200"));
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1921, 10), FAILED);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0xFFFFFFFCu, 0, 8, 10), FAILED);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(snapshot(), before);

    // Single: the whole sensor, the region 16 columns and 29 rows in.
    cam->SetStreamMode(handle(), 0);
    ASSERT_EQ(cam->SetChipResolution(handle(), 100, 50, 64, 32), 0u);
    EXPECT_EQ(cam->chipoutputsizex, 1940u);
    EXPECT_EQ(cam->roixstart, 116u);
    EXPECT_EQ(cam->roiystart, 79u);
}

TEST_F(K11Setup, DepthSwitch) {
    ASSERT_NO_FATAL_FAILURE(plug(4013));
    ASSERT_EQ(cam->SetChipBitsMode(handle(), 16), 0u);
    EXPECT_EQ(cam->chipoutputbits, 12u);
    EXPECT_EQ(simcam->registers().depthFlag, 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K11BASE|SetChipBitsMode|12bits mode"));
    ASSERT_EQ(cam->SetChipBitsMode(handle(), 10), 0u);
    EXPECT_EQ(cam->cambits, 8u);
    EXPECT_EQ(cam->chipoutputbits, 8u);
    EXPECT_EQ(simcam->registers().depthFlag, 0);
}

using K11Frames = SensorTest<ZRVG3K11BASE>;

TEST_F(K11Frames, SingleAndLiveFramesPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(open(4013));
    expectSingleFrames({{16, 1, {37, 21, 64, 40}}, {8, 2, {300, 200, 32, 20}}, {8, 1, {1856, 1150, 64, 50}}},
                       WIDE_BITS);

    // Live: a window around the region (starting on a multiple of 4).
    ASSERT_NO_FATAL_FAILURE(startLive({8, 1, {13, 21, 100, 60}}));
    expectLiveFrames({{8, 1, {13, 21, 100, 60}}, {16, 1, {2, 3, 48, 40}}, {16, 2, {7, 9, 50, 30}}}, WIDE_BITS);
}

// 60 s needs more than 0xFFFFF lines: the frame stays at 0xFFFFF lines and
// the line stretches to make it last the exposure.
TEST_F(K11Frames, LongExposureStretchesTheLine) {
    ASSERT_NO_FATAL_FAILURE(openStreaming(4013, {8, 1, {200, 100, 32, 16}}));
    ASSERT_EQ(cam->SetChipExposeTime(handle(), 60e6), 0u);
    EXPECT_EQ(reg(0x3018, 3), 0xFFFFFu);
    EXPECT_EQ(reg(0x301B, 2), 5723u);
    EXPECT_NEAR(simcam->framePeriodUs() / 1000, 60000, 20);
    expectLongSingleFrame(200, 8, WIDE_BITS, 200, 100);
}

}  // namespace

// ZRVG3K80BASE and its two models: model data, control tables, exposure
// timing with the firmware's long exposure, gain and black level, readout
// window and depth, against the requests and sensor registers the
// simulated camera received.
#include "SensorFixture.h"

namespace {

using namespace sensortest;

TEST(K80Models, ModelDataAndControlTables) {
    test::LogCapture log;
    struct Row {
        uint32_t control;
        uint32_t colour, mono;  // 4007, 4008
    };
    const Row rows[] = {
        {CONTROL_GAIN, 0, 0},          {CONTROL_LPMODE, 0, 0},       {CONTROL_AMPV, 0, 0},
        {CAM_BIN2X2MODE, 0, 0},        {CAM_BITS16, 0, 0},           {CONTROL_WBRED, 0, FAILED},
        {CAM_ISCOLOR, 0, FAILED},      {CAM_BAYERTYPE, 1, FAILED},   {CONTROL_COOLER, FAILED, FAILED},
        {CONTROL_SPEED, FAILED, FAILED}, {CAM_BIN3X3MODE, FAILED, FAILED}, {CAM_GPSON, FAILED, FAILED},
    };
    ZRVG3K80C colour;
    ZRVG3K80M mono;
    colour.camtype = 4007;
    mono.camtype = 4008;
    for (const Row& r : rows) {
        EXPECT_EQ(colour.IsChipHasFunction(r.control), r.colour) << r.control;
        EXPECT_EQ(mono.IsChipHasFunction(r.control), r.mono) << r.control;
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K80C|IsChipHasFunction|IsChipHasFunction"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K80BASE|ZRVG3K80BASE|ZRVG3K80BASE"));

    EXPECT_EQ(mono.ccdimagew, 3056u);
    EXPECT_EQ(mono.ccdimageh, 2048u);
    EXPECT_EQ(mono.hmax_ref, 7032u);
    EXPECT_EQ(mono.vmax_ref, 2145u);
    EXPECT_EQ(mono.cambits, 16u);
    EXPECT_EQ(mono.usbtraffic, 50u);
    EXPECT_EQ(mono.camgain, 30.0);
    EXPECT_EQ(mono.skipframes.load(), 1);
    EXPECT_EQ(mono.flagquit.load(), 1);

    struct Limits {
        uint32_t control;
        double min, max, step;
    };
    const Limits limits[] = {
        {CONTROL_GAIN, 0, 51, 1},       {CONTROL_OFFSET, 0, 1023, 1},   {CONTROL_USBTRAFFIC, 0, 60, 1},
        {CONTROL_LPMODE, 0, 1, 1},      {CONTROL_AMPV, 0, 2, 1},        {CONTROL_COOLTEMP, -50, 50, 0.5},
        {CONTROL_EXPOSETIME, 1, 3.6e9, 1}, {CONTROL_BRIGHTNESS, -1, 1, 0.1},
    };
    for (const Limits& l : limits) {
        double min = 7, max = 7, step = 7;
        EXPECT_EQ(mono.GetControlMinMaxStepValue(l.control, &min, &max, &step), 0u);
        EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({l.min, l.max, l.step})) << l.control;
    }
    double min = 7;
    EXPECT_EQ(mono.GetControlMinMaxStepValue(CONTROL_CFWSLOTSNUM, &min, &min, &min), FAILED);
    EXPECT_EQ(min, 7);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K80BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue"));
}

using K80Setup = SensorTest<ZRVG3K80BASE>;

struct Timing {
    const char* name;
    bool superspeed;
    uint32_t traffic;
    double ampv;
    double exposure;
    uint32_t hmax, vmax, shs, count;
    Bytes block;  // the long-exposure block, or none
    std::vector<Bytes> amplifier;
};

// Single-frame geometry at 16 bits: frame base 2111 lines.
TEST_F(K80Setup, ExposureTimingOfTheSensor) {
    ASSERT_NO_FATAL_FAILURE(plug(4008));
    const Bytes block300 = {0x56, 0xCA, 0x00, 0x00, 0x10, 0, 0, 0};
    const Timing rows[] = {
        {"20 ms fits the frame", true, 0, 0, 20000, 1008, 2111, 1019, 0, {}, {{0}}},
        {"1 s stretches the frame", false, 50, 0, 1e6, 11832, 4648, 0, 0, {}, {{0}}},
        {"300 s: 60 frames of 5 s", false, 50, 0, 300e6, 11832, 23242, 0, 59, block300, {{0}, {1}}},
        {"amplifier always on", false, 50, 1, 300e6, 11832, 23242, 0, 59, block300, {{1}, {1}}},
        {"amplifier on, short", false, 50, 1, 1e6, 11832, 4648, 0, 0, {}, {{1}}},
        {"amplifier always off", false, 50, 2, 300e6, 11832, 23242, 0, 59, block300, {{0}, {0}}},
        {"count capped", false, 50, 0, 4e11, 11832, 23242, 0, 0xFFFF, block300, {{0}, {1}}},
    };
    for (const Timing& r : rows) {
        SCOPED_TRACE(r.name);
        cam->is_superspeed = r.superspeed ? 1 : 0;
        cam->cambits = 16;
        cam->usbtraffic = r.traffic;
        cam->camampv = r.ampv;
        ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 3056, 2048), 0u);
        EXPECT_EQ(cam->hmax_ref, r.superspeed ? 1008u : 7032u);
        EXPECT_EQ(cam->vmax_ref, 2111u);
        driver->log().clear();
        EXPECT_EQ(cam->SetChipExposeTime(handle(), r.exposure), 0u);
        EXPECT_EQ(cam->camtime, r.exposure);
        EXPECT_EQ(reg(0x302C, 3), r.vmax);
        EXPECT_EQ(reg(0x302F, 2), r.hmax);
        EXPECT_EQ(reg(0x3034, 3), r.shs);
        EXPECT_EQ(reg(0x3041, 2), r.count);
        const std::vector<sim::LogEntry> block = controls(0xF0);
        ASSERT_EQ(block.size(), r.block.empty() ? 0u : 1u);
        if (!r.block.empty()) {
            EXPECT_EQ(block[0].data, r.block);
        }
        const std::vector<sim::LogEntry> amplifier = controls(0xF1);
        ASSERT_EQ(amplifier.size(), r.amplifier.size());
        for (size_t i = 0; i < amplifier.size(); ++i) EXPECT_EQ(amplifier[i].data, r.amplifier[i]);
        // The firmware repeats the sensor frame count + 1 times.
        EXPECT_NEAR(simcam->framePeriodUs(), double(r.vmax) * r.hmax / 55 * (r.count + 1), 1);
    }
}

// Held, clocked, amplifier; then the registers in their order; released at
// the long-exposure count's top register.
TEST_F(K80Setup, TimingRequestOrder) {
    ASSERT_NO_FATAL_FAILURE(plug(4007));
    cam->is_superspeed = 0;
    cam->cambits = 16;
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 3056, 2048), 0u);
    driver->log().clear();
    cam->SetChipExposeTime(handle(), 300e6);
    std::vector<std::pair<uint8_t, uint16_t>> expected = {{0xD0, 0}, {0xC8, 0}, {0xF1, 0}, {0xF0, 0}, {0xF1, 0}};
    for (uint16_t r : {0x302C, 0x302D, 0x302E, 0x302F, 0x3030, 0x3034, 0x3035, 0x3036, 0x3041, 0x3042, 0x3015,
                       0x3016, 0x301B, 0x301F, 0x3020}) {
        expected.emplace_back(0xB8, r);
    }
    expected.emplace_back(0xD0, 0x3042);
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(controls(0xD0).at(0).data, Bytes{0});
    EXPECT_EQ(controls(0xD0).at(1).data, Bytes{1});
    EXPECT_EQ(controls(0xC8).at(0).data, Bytes{1});
    for (const Write& w : writes()) EXPECT_EQ(w.value, 0) << w;
}

// A gain above 51 reads as 51 (the tables end there); the stored gain keeps
// the caller's value.
TEST_F(K80Setup, GainBlackLevelAndTheGainClamp) {
    ASSERT_NO_FATAL_FAILURE(plug(4008));
    struct Row {
        const char* name;
        uint8_t lpmode;
        uint32_t bits;
        double gain, offset;
        uint32_t mode, gainLow, gainHigh, black;
    };
    const Row rows[] = {
        {"gain 30", 0, 16, 30, 100, 30, 0x0E, 1, 400},
        {"gain 30, low-power table", 1, 16, 30, 100, 0, 0x2C, 1, 400},
        {"gain 3 is 0", 0, 16, 3, 0, 30, 0, 0, 0},
        {"gain 4", 0, 16, 4, 0, 30, 10, 0, 0},
        {"gain 51", 0, 16, 51, 0, 30, 0xE0, 1, 0},
        {"gain 60 reads as 51", 0, 16, 60, 0, 30, 0xE0, 1, 0},
        {"gain 1000, low-power table", 1, 16, 1000, 0, 0, 0xE0, 1, 0},
        {"negative gain reads as 0", 0, 16, -5, 0, 30, 0, 0, 0},
        {"offset at 8 bits", 0, 8, 30, 100, 30, 0x0E, 1, 100},
        {"largest offset at 16 bits", 0, 16, 30, 1023, 30, 0x0E, 1, 4095},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam->lpmode = r.lpmode;
        cam->cambits = r.bits;
        ASSERT_EQ(cam->SetChipGain(handle(), r.gain), 0u);
        ASSERT_EQ(cam->SetChipOffset(handle(), r.offset), 0u);
        EXPECT_EQ(cam->camgain, r.gain);
        EXPECT_EQ(cam->isgainupdate.load(), 1);
        EXPECT_EQ(reg(0x301B), r.mode);
        EXPECT_EQ(reg(0x301F), r.gainLow);
        EXPECT_EQ(reg(0x3020), r.gainHigh);
        EXPECT_EQ(reg(0x3015, 2), r.black);
    }
}

TEST_F(K80Setup, ReadoutWindowFollowsTheStreamMode) {
    ASSERT_NO_FATAL_FAILURE(plug(4008));
    struct Row {
        const char* name;
        uint8_t mode;
        uint32_t bin;
        Region region;
        uint32_t outX, outY, roiX, roiY;
        uint32_t windowX, windowY, windowW, windowH;
        uint32_t camx, camy;
    };
    const Row rows[] = {
        {"live full HD", 1, 1, {0, 0, 1920, 1080}, 1960, 1127, 0, 16, 0, 0, 1960, 1112, 1920, 1080},
        {"live 2x2", 1, 2, {0, 0, 1000, 500}, 2040, 1047, 0, 16, 0, 0, 2040, 1032, 1000, 500},
        {"live window from a multiple of 8", 1, 1, {13, 21, 100, 50}, 152, 103, 5, 21, 8, 16, 152, 88, 104, 56},
        {"single", 0, 1, {100, 200, 640, 480}, 3096, 2095, 100, 216, 0, 0, 3096, 2080, 640, 480},
        {"single 2x2", 0, 2, {10, 20, 64, 32}, 3096, 2095, 20, 56, 0, 0, 3096, 2080, 64, 32},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cam->SetStreamMode(handle(), r.mode);
        ASSERT_EQ(cam->SetChipBinMode(handle(), r.bin, r.bin), 0u);
        driver->log().clear();
        ASSERT_EQ(cam->SetChipResolution(handle(), r.region.x, r.region.y, r.region.xsize, r.region.ysize), 0u);
        EXPECT_EQ(cam->chipoutputsizex, r.outX);
        EXPECT_EQ(cam->chipoutputsizey, r.outY);
        EXPECT_EQ(cam->roixstart, r.roiX);
        EXPECT_EQ(cam->roiystart, r.roiY);
        EXPECT_EQ(cam->roixsize, r.region.xsize * r.bin);
        EXPECT_EQ(cam->roiysize, r.region.ysize * r.bin);
        EXPECT_EQ(cam->camx, r.camx);
        EXPECT_EQ(cam->camy, r.camy);
        EXPECT_EQ(cam->vmax_ref, r.outY + 16);
        EXPECT_EQ(reg(0x319C, 2), r.windowX);
        EXPECT_EQ(reg(0x31A0, 2), r.windowY);
        EXPECT_EQ(reg(0x319E, 2), r.windowW);
        EXPECT_EQ(reg(0x31A2, 2), r.windowH);
        std::vector<uint16_t> order;
        for (const Write& w : writes()) order.push_back(w.index);
        EXPECT_EQ(order, (std::vector<uint16_t>{0x300E, 0x300F, 0x31A5, 0x31A4, 0x31A0, 0x31A1, 0x31A2, 0x31A3,
                                                0x319C, 0x319D, 0x319E, 0x319F}));
    }
    // An unchanged request programs the window again.
    driver->log().clear();
    ASSERT_EQ(cam->SetChipResolution(handle(), 10, 20, 64, 32), 0u);
    EXPECT_EQ(writes().size(), 12u);

    // Past the chip in unbinned pixels: refused, nothing changes.
    const Region refused[] = {{0, 0, 3057, 1}, {0, 2000, 10, 49}, {0xFFFFFFF0u, 0, 0x20, 10}, {1000, 0, 529, 10}};
    driver->log().clear();
    for (const Region& r : refused) EXPECT_EQ(cam->SetChipResolution(handle(), r.x, r.y, r.xsize, r.ysize), FAILED);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(cam->lastx, 10u);
    EXPECT_EQ(cam->roixstart, 20u);
    EXPECT_TRUE(log.contains("ZORVEX|ZRVG3K80BASE|SetChipResolution|(x 1000 + xsize 529) * camxbin 2 > 3056"));
}

// 16 bits carry 14 significant bits; any depth but 8 and 16 is 8.
TEST_F(K80Setup, DepthSwitchReprogramsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(plug(4008));
    struct Row {
        uint32_t bits, cambits, chipbits;
        uint8_t flag;
        uint32_t hmaxRef;
    };
    const Row rows[] = {{16, 16, 14, 1, 1008}, {8, 8, 8, 0, 504}, {12, 8, 8, 0, 504}, {16, 16, 14, 1, 1008}};
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 640, 480), 0u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bits);
        driver->log().clear();
        EXPECT_EQ(cam->SetChipBitsMode(handle(), r.bits), 0u);
        EXPECT_EQ(cam->cambits, r.cambits);
        EXPECT_EQ(cam->chipoutputbits, r.chipbits);
        EXPECT_EQ(cam->outputbits, double(r.chipbits));
        EXPECT_EQ(cam->hmax_ref, r.hmaxRef);
        EXPECT_EQ(controls(0xD1).at(0).data, Bytes{r.flag});
        EXPECT_EQ(simcam->registers().depthFlag, r.flag);
        EXPECT_EQ(writes().size(), 12u) << "the window is programmed again";
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K80BASE|SetChipBitsMode|16bits mode"));
    EXPECT_EQ(log.count("ZORVEX|ZRVG3K80BASE|SetChipBitsMode|8bits mode"), 1u);
}

// The first set-up in single-frame mode: full window at 16 bits, timing for
// the stored exposure, white balance on the colour model only.
TEST_F(K80Setup, FirstSetUp) {
    for (uint32_t type : {4007u, 4008u}) {
        SCOPED_TRACE(type);
        ASSERT_NO_FATAL_FAILURE(plug(type));
        ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
        EXPECT_EQ(cam->cambits, 16u);
        EXPECT_EQ(cam->chipoutputbits, 14u);
        EXPECT_EQ(reg(0x319E, 2), 3096u);
        EXPECT_EQ(reg(0x31A2, 2), 2080u);
        EXPECT_EQ(reg(0x302C, 3), 2111u);
        EXPECT_EQ(reg(0x302F, 2), 16u * 5 * 50 + 1008);
        EXPECT_EQ(reg(0x301F), 0x0Eu);
        EXPECT_EQ(simcam->registers().fpga[18], 64);
        EXPECT_EQ(controls(0xF7).size(), type == 4007 ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

}  // namespace

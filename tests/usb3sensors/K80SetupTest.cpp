// ZRVG3K80BASE and its two models: the order of the timing requests, the
// readout window and the first set-up, against the requests and sensor
// registers the simulated camera received. Its timing, gain and depth rows
// are in FamilySetupTest.cpp.
#include "SensorFixture.h"

namespace {

using namespace sensortest;

using K80Setup = SensorTest<ZRVG3K80BASE>;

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
        // The frame's length differs from the last window's: the exposure
        // in force is timed again after the window (not at the first
        // window; the switch to single frames took 16 bits, whose window
        // took the single frame's length).
        bool newFrame;
    };
    const Row rows[] = {
        {"live full HD", 1, 1, {0, 0, 1920, 1080}, 1960, 1127, 0, 16, 0, 0, 1960, 1112, 1920, 1080, false},
        {"live 2x2", 1, 2, {0, 0, 1000, 500}, 2040, 1047, 0, 16, 0, 0, 2040, 1032, 1000, 500, true},
        {"live window from a multiple of 8", 1, 1, {13, 21, 100, 50}, 152, 103, 5, 21, 8, 16, 152, 88, 104, 56, true},
        {"single", 0, 1, {100, 200, 640, 480}, 3096, 2095, 100, 216, 0, 0, 3096, 2080, 640, 480, false},
        {"single 2x2", 0, 2, {10, 20, 64, 32}, 3096, 2095, 20, 56, 0, 0, 3096, 2080, 64, 32, false},
    };
    const std::vector<uint16_t> window = {0x300E, 0x300F, 0x31A5, 0x31A4, 0x31A0, 0x31A1,
                                          0x31A2, 0x31A3, 0x319C, 0x319D, 0x319E, 0x319F};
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
        ASSERT_GE(order.size(), window.size());
        EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + window.size()), window);
        if (r.newFrame) {
            ASSERT_GT(order.size(), window.size()) << "the exposure is not timed for the new frame";
            EXPECT_EQ(order[window.size()], 0x302C) << "the frame's length first";
            const std::vector<uint32_t> timed = {reg(0x302C, 3), reg(0x302F, 2), reg(0x3034, 3)};
            cam->SetChipExposeTime(handle(), cam->camtime);
            EXPECT_EQ(timed, (std::vector<uint32_t>{reg(0x302C, 3), reg(0x302F, 2), reg(0x3034, 3)}))
                << "frame, line and shutter as the exposure sent again gives them";
        } else {
            EXPECT_EQ(order.size(), window.size());
        }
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

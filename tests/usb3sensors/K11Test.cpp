// ZRVG3K11BASE: the readout window with its checks. Its timing, gain and
// depth rows are in FamilySetupTest.cpp, its frames in the uncooled
// families' end-to-end table (tests/sensorcapture).
#include "SensorFixture.h"

namespace {

using namespace sensortest;

using K11Setup = SensorTest<ZRVG3K11BASE>;

TEST_F(K11Setup, ReadoutWindowAndItsChecks) {
    ASSERT_NO_FATAL_FAILURE(plug(4013));
    cam->programbits = 16;  // a depth the program set holds in live mode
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

}  // namespace

// ZRVG3K25BASE: the readout window with its unchanged-request shortcut and
// its checks. Its timing, gain and depth rows are in FamilySetupTest.cpp,
// its frames in the uncooled families' end-to-end table (tests/sensorcapture).
#include "SensorFixture.h"

namespace {

using namespace sensortest;

using K25Setup = SensorTest<ZRVG3K25BASE>;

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

}  // namespace

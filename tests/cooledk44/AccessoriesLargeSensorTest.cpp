// The 4041 camera's cooler and filter wheel through the C API, and a long
// single exposure timed by the FPGA in whole frame periods.
#include "K44Fixture.h"

namespace {

using namespace k44test;

class K44AccessoriesLargeSensor : public K44Test {};

// The camera regulates by itself once it has a target; a fixed power of 0
// lets it drift back toward ambient.
TEST_F(K44AccessoriesLargeSensor, CoolerRegulatesTowardTheSetPoint) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    expectCoolerRegulatesToward(-15.0);
}

// The wheel on the camera's port moves when told and reports its position
// once it stands.
TEST_F(K44AccessoriesLargeSensor, FilterWheelMove) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    expectWheelMovesTo('5', false);
}

// 1 s in single mode is 6 frames of 3500 lines x 720 counts at 1/16.67 us
// stretched to 3859 lines, so that they last the second: the FPGA counts
// them (56/57, long flag 54, amplifier off 8 = 1) and the frame comes out
// of the DDR after them.
TEST_F(K44AccessoriesLargeSensor, LongSingleExposureInFramePeriods) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {300, 200, 40, 30}));
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000000), 0u);
    device->log().clear();
    const double start = platform::clock::nowMs();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(lastFpga(54), 1);
    EXPECT_EQ(lastFpga(8), 1);
    EXPECT_EQ(lastFpga(56), 0);
    EXPECT_EQ(lastFpga(57), 6);
    EXPECT_EQ(lastFpga(38), 7);
    EXPECT_EQ(lastFpga(24), 0x0F);
    EXPECT_EQ(lastFpga(25), 0x13);
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_GE(platform::clock::nowMs() - start, 1000);
    ASSERT_EQ(p.width, 40u);
    expectSensor(p, 2, 600, 400);
}

}  // namespace

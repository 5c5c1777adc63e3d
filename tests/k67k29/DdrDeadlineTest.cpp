// The mirrored-sensor camera's DDR read ends by its deadline: the exposure
// plus the single-frame limit, not the exposure twice; a block lost in the
// transfer fails the frame.
#include "tests/k67k29/MirroredSensorTest.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/DdrLevelReads.h"

namespace {

using namespace mirroredtest;

class K29DdrDeadlineLargeSensor : public test::CameraApiFixture {
protected:
    void SetUp() override {
        CameraApiFixture::SetUp();
        significantBits = 14;
    }
};

// A DDR that never fills ends the read at the exposure plus the
// single-frame time-out: the level wait and the transfer share the read's
// one deadline, which counts the exposure the export already waited out.
// Never early by the clock; never late by the camera's record of the
// level's reads after the exposure.
TEST_F(K29DdrDeadlineLargeSensor, DDRThatNeverFillsEndsAtTheExposurePlusTheLimit) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    platform::clock::setScale(FAST);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {37, 21, 64, 40}));
    ASSERT_EQ(exposeSingle(), 0u);  // the warm-up of the region
    test::Picture first;
    ASSERT_EQ(readSingle(&first), 0u);
    sim::Usb3Camera::DdrFaults faults;
    faults.levelCap = 5;
    simcam->setDdrFaults(faults);
    constexpr double EXPOSURE_MS = 5000, LIMIT_MS = 2000;
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, LIMIT_MS), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_MS * 1000), 0u);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(exposeSingle(), 0u);
    log.clear();
    device->log().clear();
    test::Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_GE(platform::clock::nowMs() - start, EXPOSURE_MS + LIMIT_MS);
    EXPECT_EQ(log.count("GetSingleFrame| DDR level below the target at the deadline"), 1u);
    EXPECT_LE(test::levelReadsPastDeadline(device->log(), LIMIT_MS), 1u);
}

// A transfer that fails in the middle of the frame comes back zero-filled:
// the frame fails rather than holding a block of zeros and the rest one
// block early. The next exposure delivers.
TEST_F(K29DdrDeadlineLargeSensor, BlockLostInTheTransferFailsTheFrame) {
    ASSERT_NO_FATAL_FAILURE(open(4051));
    platform::clock::setScale(FAST);
    const test::Region r{37, 21, 2000, 1200};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(exposeSingle(), 0u);  // the warm-up of the region
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    // At 1x, so that the limit (which the failed read waits out, asking
    // again) leaves a starved process room to reach the lost block.
    platform::clock::setScale(1);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 3000), 0u);
    device->faults().failBulk(0x81, 1, 0xC0000004u, 3);
    ASSERT_EQ(exposeSingle(), 0u);
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K29BASE|GetSingleFrame| a block was lost in the transfer, no frame"));
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 0), 0u);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.width, r.xsize);
    EXPECT_EQ(p.height, r.ysize);
}

}  // namespace

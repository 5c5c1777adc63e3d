// The live path's 8-bit output from a camera that sends wider samples keeps
// each sample's high byte. No landed class asks for 8 bits while its camera
// sends 16 (their depth setters switch both), so the test puts the class in
// that state after a 16-bit live start, as a family whose camera sends 12
// bits in its 8-bit mode would be.
#include "sdk/ZRVBASE.h"
#include "tests/sensorcapture/SensorCaptureFixture.h"
#include "tests/support/FramePattern.h"

namespace {

using namespace sensorcapture;

class LiveDepthReduction : public SensorCapture {};

TEST_F(LiveDepthReduction, EightBitLiveFramesKeepTheHighByte) {
    ASSERT_NO_FATAL_FAILURE(openCamera(4001, "ZRVG3K28M-"));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    const Region r{101, 67, 40, 24};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    significantBits = 12;
    expectSensor(p, 1, r.x, r.y);

    record().qcam.load()->cambits = 8;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(p.bpp, 8u);
    ASSERT_EQ(p.width, r.xsize);
    ASSERT_EQ(p.height, r.ysize);
    const int64_t n = test::frameOf(p, simcam->framesMade(), [&](uint32_t i, uint32_t j, uint32_t f) {
        return uint32_t(test::pixelMsb(r.x + i, r.y + j, f, 12) >> 8);
    });
    EXPECT_GE(n, 0) << "no frame's high bytes match the picture";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

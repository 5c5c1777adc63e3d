// The small camera that takes each setting at once: every setter sends the
// whole block, each frame is one packet.
#include "tests/oldccd/OldCcdFixture.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t V73P = 220;

class ImmediateSettings : public OldCcdFixture {};

TEST_F(ImmediateSettings, EverySetterSendsTheBlock) {
    ASSERT_NO_FATAL_FAILURE(openModel(V73P));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 20), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 30), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 0), 0u);
    EXPECT_EQ(controls(REGISTER_BLOCK).size(), 12u);  // four blocks, three sends each
    const sim::OldCcdBlock b = camera->block();
    EXPECT_EQ(b.gain, 20);
    EXPECT_EQ(b.offset, 30);
    EXPECT_EQ(b.exptimeMs, 5u);
    EXPECT_EQ(b.speed, 0);
    // A speed above 1 is beyond the range: refused, nothing is sent.
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 2), ZORVEX_ERROR);
    EXPECT_EQ(controls(REGISTER_BLOCK).size(), 12u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLTEMP), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), 0u);
    EXPECT_NE(SetZORVEXFocusSetting(h, 0, 100), 0u);
}

TEST_F(ImmediateSettings, OnePacketAFrame) {
    ASSERT_NO_FATAL_FAILURE(openModel(V73P));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 1436, 1050}));
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(dataPackets(), 1u);
    EXPECT_EQ(camera->block().pad, 80u);
    ASSERT_NO_FATAL_FAILURE(expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r) * 1436 + c); }));

    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 2, {0, 0, 640, 480}));
    device->log().clear();
    ASSERT_EQ(takeSingle(&p), 0u);
    EXPECT_EQ(dataPackets(), 1u);
    EXPECT_EQ(camera->block().hbin, 2);
    ASSERT_NO_FATAL_FAILURE(
        expectPixels(p, [](uint32_t c, uint32_t r) { return f(uint64_t(r + 10) * 718 + c + 10); }));
    EXPECT_NE(SetZORVEXResolution(h, 0, 0, 718, 525), 0u);  // not once moved into the effective area
}

}  // namespace

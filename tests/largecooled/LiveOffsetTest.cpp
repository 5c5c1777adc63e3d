// An offset change on the cameras whose offset setter raises no change flag
// costs no live frame: the frame after it is delivered, while a gain change
// still drops one.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

class CooledLiveOffsetLargeSensor : public LargeCooled, public ::testing::WithParamInterface<const Model*> {};

TEST_P(CooledLiveOffsetLargeSensor, OffsetChangeDropsNoFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(*GetParam(), ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 200, 64, 16}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    int skipped = 0;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 30), 0u);
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, CooledLiveOffsetLargeSensor, ::testing::Values(&K32PRO, &K35),
                         [](const ::testing::TestParamInfo<const Model*>& info) {
                             return std::string(info.param->type == K32PRO.type ? "K32PRO" : "K35");
                         });

}  // namespace

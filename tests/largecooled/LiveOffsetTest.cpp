// An offset or gain change while live runs, on cameras whose setters raise
// a change flag or none: no frame read is dropped, and the first delivered
// was made after the change.
#include "LargeCooledFixture.h"

namespace {

using namespace largecooled;

// A model and where the image an init in live mode leaves lies on its output.
struct LiveOffsetRow {
    const char* name;
    const Model* model;
    uint32_t left, top;
};

void PrintTo(const LiveOffsetRow& r, std::ostream* os) { *os << r.name; }

class CooledLiveOffsetLargeSensor : public LargeCooled, public ::testing::WithParamInterface<LiveOffsetRow> {};

TEST_P(CooledLiveOffsetLargeSensor, OffsetAndGainChangesDropNoFrame) {
    const LiveOffsetRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(*row.model, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50000), 0u);
    const Region r{100, 200, 64, 16};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    for (const std::pair<uint32_t, double>& change : {std::make_pair(uint32_t(CONTROL_OFFSET), 30.0),
                                                      std::make_pair(uint32_t(CONTROL_GAIN), 40.0)}) {
        SCOPED_TRACE(change.first);
        ASSERT_EQ(SetZORVEXParam(h, change.first, change.second), 0u);
        const uint32_t made = simcam->framesMade();
        int skipped = 0;
        ASSERT_EQ(readLive(&p, &skipped), 0u);
        EXPECT_EQ(skipped, 0);
        EXPECT_GE(expectSensor(p, 1, r.x + row.left, r.y + row.top), int64_t(made));
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, CooledLiveOffsetLargeSensor,
                         ::testing::Values(LiveOffsetRow{"K32PRO", &K32PRO, 0, 0}, LiveOffsetRow{"K35", &K35, 8, 12}),
                         [](const ::testing::TestParamInfo<LiveOffsetRow>& info) { return std::string(info.param.name); });

}  // namespace

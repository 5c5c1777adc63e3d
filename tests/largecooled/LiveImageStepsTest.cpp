// The live image steps of the cooled cameras that run them (automatic
// exposure/gain, focus measure, white balance), switched on together during
// live video: the frames keep coming, each logs its focus measure, and on
// the colour camera each debayered one takes one white-balance step off the
// granted frames.
#include "LargeCooledFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace largecooled;

struct StepsRow {
    const char* name;
    Model model;
    bool colour;  // debayered, so the white balance steps
};

void PrintTo(const StepsRow& r, std::ostream* os) { *os << r.name; }

class LiveImageStepsLargeSensor : public LargeCooled, public ::testing::WithParamInterface<StepsRow> {};

TEST_P(LiveImageStepsLargeSensor, StepsOnDuringLiveVideo) {
    ASSERT_NO_FATAL_FAILURE(openIn(GetParam().model, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 50000), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 64, 64, 48}));
    const bool colour = GetParam().colour;
    if (colour) {
        ASSERT_EQ(SetZORVEXDebayerOnOff(h, 1), 0u);
    }
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, 1), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_FOCUSCANDY, 1), 0u);
    if (colour) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_AUTOWHITEBALANCE, 1), 0u);
    }
    const uint8_t granted = record().qcam.load()->autowbframes.load();
    ASSERT_GE(granted, colour ? 2 : 0);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.channels, colour ? 3u : 1u);
    }
    EXPECT_EQ(log.count("GetLiveFrame GetFocusCandy="), 2u);
    EXPECT_EQ(record().qcam.load()->autowbframes.load(), granted - (colour ? 2 : 0));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

const StepsRow STEPS_ROWS[] = {{"K36", K36, false}, {"K39", K39, false}, {"K65", K65, true}};

INSTANTIATE_TEST_SUITE_P(Models, LiveImageStepsLargeSensor, ::testing::ValuesIn(STEPS_ROWS),
                         [](const ::testing::TestParamInfo<StepsRow>& info) { return std::string(info.param.name); });

}  // namespace

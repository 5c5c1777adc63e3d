// The live image steps of the cooled cameras that run them (automatic
// exposure/gain, focus measure, white balance), switched on together during
// live video: the frames keep coming, each logs its focus measure and takes
// an exposure step, and on the colour camera each debayered one takes one
// white-balance step off the granted frames. A step the library takes by
// itself is no change of the program's: the camera's run goes on (no run
// stop is sent between the frames).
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
    device->log().clear();
    test::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.channels, colour ? 3u : 1u);
    }
    EXPECT_EQ(log.count("GetLiveFrame GetFocusCandy="), 2u);
    EXPECT_EQ(log.count("AECAGC|setExp"), 2u);
    size_t runStops = 0;
    for (const sim::LogEntry& e : controls(0xB9)) runStops += e.index == 35 && e.value == 0 ? 1 : 0;
    EXPECT_EQ(runStops, 0u) << "the live output started again after a step";
    EXPECT_EQ(record().qcam.load()->autowbframes.load(), granted - (colour ? 2 : 0));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

const StepsRow STEPS_ROWS[] = {{"K36", K36, false}, {"K39", K39, false}, {"K65", K65, true}};

INSTANTIATE_TEST_SUITE_P(Models, LiveImageStepsLargeSensor, ::testing::ValuesIn(STEPS_ROWS),
                         [](const ::testing::TestParamInfo<StepsRow>& info) { return std::string(info.param.name); });

}  // namespace

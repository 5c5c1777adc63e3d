// The log lines each full-frame class words its own way, for one script:
// a single-frame gain, a refused and an accepted region, a single exposure
// and its frame, then a live start.
#include <string>
#include <vector>

#include "FullFrameFixture.h"

namespace {

using namespace fullframe;

struct LogRow {
    const char* name;
    Model model;
    std::vector<std::string> lines;   // logged, each exactly
    std::vector<std::string> absent;  // texts of the other class, never logged
};

void PrintTo(const LogRow& r, std::ostream* os) { *os << r.name; }

const LogRow LOG_ROWS[] = {
    {"K76",
     K76,
     {"ZORVEX|ZRVG3K76BASE|SetChipGain| SetChipGain   100.000000",
      "ZORVEX|ZRVG3K76BASE|WriteCMOSAnalogGainRed| WriteCMOSAnalogGainRed   100",
      "ZORVEX|ZRVG3K76BASE|WriteCMOSAnalogGainGreen| WriteCMOSAnalogGainGreen   100",
      "ZORVEX|ZRVG3K76BASE|WriteCMOSAnalogGainBlue| WriteCMOSAnalogGainBlue   100",
      "ZORVEX|ZRVG3K76BASE|WriteFPGADigitalGain| WriteCMOSDigitalGain   1",
      "ZORVEX|ZRVG3K76BASE|SetChipGain|camgain 100.000000",
      "ZORVEX|ZRVG3K76BASE|SetChipResolution| unbinningx 6006 + unbinningxsize 100 > ccdimagew 6056 || unbinningy 0 + "
      "unbinningysize 10 > ccdimageh 4084",
      "ZORVEX|ZRVG3K76BASE|SetChipResolution|SetChipResolution x=100 y=200 xsize=64 ysize=32",
      "ZORVEX|ZRVG3K76BASE|BeginSingleExposure|BeginSingleExposure",
      "ZORVEX|ZRVG3K76BASE|GetSingleFrame|Finished Reading,chipoutputsizex * chipoutputsizey * chipoutputbits_t / "
      "8=50071008 ",
      "ZORVEX|ZRVG3K76BASE|BeginLiveExposure| BeginLiveExposure"},
     {"BeginSingleExposure|END", "getsingleframe", "GetSingleExposure", "ZRVG3K76BASE SetChipResolution"}},
    {"K45",
     K45,
     {"ZORVEX|ZRVG3K45BASE|SetChipGain|camgain 100.000000",
      "ZORVEX|ZRVG3K45BASE|SetChipResolution|ZRVG3K45BASE unbinningx 7350 + unbinningxsize 100 > ccdimagew 7400 || "
      "unbinningy 0 + unbinningysize 10 > ccdimageh 4956",
      "ZORVEX|ZRVG3K45BASE|SetChipResolution|ZRVG3K45BASE SetChipResolution x=100 y=200 xsize=64 ysize=32",
      "ZORVEX|ZRVG3K45BASE|BeginSingleExposure|BEGIN", "ZORVEX|ZRVG3K45BASE|BeginSingleExposure|END",
      "ZORVEX|ZRVG3K45BASE|GetSingleFrame|getsingleframe   MID7", "ZORVEX|ZRVG3K45BASE|GetSingleExposure|BEGIN",
      "ZORVEX|ZRVG3K45BASE|GetSingleExposure|Finish Read", "ZORVEX|ZRVG3K45BASE|GetSingleFrame|  getsingleframe | ret = 0",
      "ZORVEX|ZRVG3K45BASE|GetSingleExposure|END",
      "ZORVEX|ZRVG3K45BASE|BeginLiveExposure|ZRVG3K45BASE BeginLiveExposure"},
     {"SetChipGain| SetChipGain", "WriteCMOSAnalogGain", "WriteCMOSDigitalGain", "Finished Reading"}},
};

class FullFrameLogLinesLargeSensor : public FullFrame, public ::testing::WithParamInterface<LogRow> {};

TEST_P(FullFrameLogLinesLargeSensor, ClassTexts) {
    const LogRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openIn(row.model, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    EXPECT_EQ(SetZORVEXResolution(h, row.model.readoutCols - 50, 0, 100, 10), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 200, 64, 32), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    platform::clock::setScale(20);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readFrame(Path::Single, &p), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    for (const std::string& line : row.lines) EXPECT_TRUE(log.hasLine(line)) << line;
    for (const std::string& text : row.absent) EXPECT_FALSE(log.contains(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Models, FullFrameLogLinesLargeSensor, ::testing::ValuesIn(LOG_ROWS),
                         [](const ::testing::TestParamInfo<LogRow>& info) { return std::string(info.param.name); });

}  // namespace

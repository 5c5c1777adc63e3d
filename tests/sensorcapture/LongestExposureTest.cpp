// The sensors that stretch their line for a long exposure reach no further
// than their longest line: the exposure range ends there. At its maximum the
// frame the camera is programmed for lasts the exposure; one step beyond,
// and a 3000 s exposure, are refused and leave the maximum in effect.
#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

const Model STRETCHED_MODELS[] = {
    {"K28", 4001, "ZRVG3K28M-"},
    {"K28Cooled", 4005, "ZRVK28C-"},
    {"K11", 4013, "ZRVG3K11C-"},
    {"K25", 4019, "ZRVG3K25C-"},
    {"K25Cooled", 4023, "ZRVK25C-"},
};

class LongestExposure : public SensorCapture, public ::testing::WithParamInterface<Model> {};

// Live mode, where every exposure change reaches the frame timing at once
// (the cooled camera's FPGA times its frames from it).
TEST_P(LongestExposure, RangeEndsAtTheLongestFrameTheSensorRuns) {
    ASSERT_NO_FATAL_FAILURE(openCamera(GetParam().type, GetParam().prefix));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, max), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), max);
    // The line is a whole number of clocks: the frame may end a part in
    // ten thousand short of the exposure, not more.
    EXPECT_GE(simcam->framePeriodUs(), 0.9999 * max) << "the maximum " << max << " us reaches the sensor";
    for (double beyond : {max + step, 3000e6}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, beyond), ZORVEX_ERROR) << beyond;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), max) << beyond;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LongestExposure, ::testing::ValuesIn(STRETCHED_MODELS), modelName);

}  // namespace

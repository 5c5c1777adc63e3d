// Every control a USB2 model offers and SetZORVEXParam sets reports its
// range (written out), takes the range's ends in either stream mode and
// reads each back as set; the speed, which single frames do not use, reads
// back as kept across mode changes.
#include <cmath>
#include <string>

#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

// The controls SetZORVEXParam sets that read back what was set (the cooler's
// manual power has no reading).
const uint32_t READ_BACK[] = {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_WBRED,    CONTROL_WBBLUE,
                              CONTROL_WBGREEN,    CONTROL_GAMMA,    CONTROL_GAIN,     CONTROL_OFFSET,
                              CONTROL_EXPOSETIME, CONTROL_SPEED,    CONTROL_BITSMODE, CONTROL_USBTRAFFIC,
                              CONTROL_DEROWNOISE, CONTROL_COOLER,   CONTROL_GUIDEMODE};

class Usb2ControlReadBack : public Usb2Fixture, public testing::WithParamInterface<ModelOrigin> {};

TEST_P(Usb2ControlReadBack, RangeEndsReadBackInEitherMode) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    platform::clock::setScale(20);
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        for (uint32_t control : READ_BACK) {
            if (IsZORVEXControlAvailable(h, control) != 0) continue;
            SCOPED_TRACE(testing::Message() << (mode == ZORVEX_STREAM_SINGLE ? "single" : "live") << ", control "
                                            << control);
            double lo = NAN, hi = NAN, step = NAN;
            ASSERT_EQ(GetZORVEXParamMinMaxStep(h, control, &lo, &hi, &step), 0u);
            ASSERT_LE(lo, hi);
            ASSERT_GT(step, 0);
            for (double value : {lo, hi}) {
                EXPECT_EQ(SetZORVEXParam(h, control, value), 0u) << value;
                EXPECT_EQ(GetZORVEXParam(h, control), value);
            }
        }
    }

    // The fastest speed set in live mode is kept through single-frame mode.
    double lo = 0, hi = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_SPEED, &lo, &hi, &step), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, hi), 0u);
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_SPEED), hi);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2ControlReadBack, testing::ValuesIn(USB2_MODELS),
                         [](const testing::TestParamInfo<ModelOrigin>& info) {
                             return std::to_string(info.param.type);
                         });

}  // namespace

// Every type through the C API: each control a camera offers with a range
// takes the range's ends in the stream mode in force, single and live, and
// reads each back as set (to its step) unless it has no reading (a wheel
// order once the wheel stands at its slot; CONTROL_DDR reads the frame
// memory's fill level); the readings of the cooler and the wheel's slot
// count, whose range is the one they read in, take no value; a range
// answered is written; where CONTROL_BITSMODE is offered, every depth the
// camera offers is taken through it as through SetZORVEXBitsMode; a camera
// control not offered has no range and takes no value.
#include <cmath>
#include <string>

#include "tests/alltypes/RegionTable.h"

namespace {

// Past the last control id.
constexpr uint32_t CONTROL_IDS = 64;

// The controls the header names as carried out on the host, taken
// whatever the camera's availability says.
bool hostControl(uint32_t control) {
    for (uint32_t host : {CONTROL_BRIGHTNESS, CONTROL_CONTRAST, CONTROL_GAMMA, CAM_IGNOREOVERSCANAREA,
                          CONTROL_AUTOWHITEBALANCE, CONTROL_AECAGC, CONTROL_FOCUSCANDY, CONTROL_AMPV, CONTROL_VCAM,
                          CONTROL_VIEWMODE, CONTROL_LPMODE}) {
        if (control == host) return true;
    }
    return false;
}

bool rangedReading(uint32_t control) {
    return control == CONTROL_COOLTEMP || control == CONTROL_COOLPWM || control == CONTROL_CFWSLOTSNUM;
}

// A camera control the camera does not offer takes no value, and has no
// range (a range would name values the setter refuses); nor has a reading
// it does not give (a cooler's on a camera without one).
void expectNoRangeWhereNotOffered(zorvex_handle* h, uint32_t control) {
    if (hostControl(control)) return;
    SCOPED_TRACE(testing::Message() << "control " << control << ", not offered");
    double min = NAN, max = NAN, step = NAN;
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, control, &min, &max, &step), ZORVEX_ERROR)
        << min << ".." << max << " by " << step;
    EXPECT_EQ(SetZORVEXParam(h, control, 0), ZORVEX_ERROR);
}

void expectRangeEndsTaken(zorvex_handle* h) {
    for (uint32_t control = 0; control < CONTROL_IDS; ++control) {
        if (control == CAM_BAYERTYPE) continue;
        if (IsZORVEXControlAvailable(h, control) != 0) {
            expectNoRangeWhereNotOffered(h, control);
            continue;
        }
        SCOPED_TRACE(testing::Message() << "control " << control);
        double min = NAN, max = NAN, step = NAN;
        if (GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0) continue;
        if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step)) {
            ADD_FAILURE() << "the range answered is not written";
            continue;
        }
        EXPECT_LE(min, max);
        if (rangedReading(control)) {
            EXPECT_EQ(SetZORVEXParam(h, control, min), ZORVEX_ERROR) << "a reading set";
            continue;
        }
        for (double value : {min, max}) {
            EXPECT_EQ(SetZORVEXParam(h, control, value), 0u) << value;
            // The depth reads the next frame's, which some cameras widen;
            // CONTROL_DDR reads the frame memory's fill level.
            if (control == CONTROL_BITSMODE || control == CONTROL_DDR) continue;
            double read = GetZORVEXParam(h, control);
            if (control == CONTROL_CFWORDER) {
                test::waitFor([&] { return (read = GetZORVEXParam(h, control)) == value; }, test::CAMERA_PATIENCE_MS);
            }
            if (read == ZORVEX_PARAM_UNSUPPORTED) continue;  // no reading
            EXPECT_LE(std::fabs(read - value), step / 2 + 1e-9 * std::fabs(value)) << value << " reads " << read;
        }
    }
    if (IsZORVEXControlAvailable(h, CONTROL_BITSMODE) != 0) return;
    for (uint32_t bits : {8u, 16u}) {
        if (IsZORVEXControlAvailable(h, bits == 8 ? CAM_BITS8 : CAM_BITS16) != 0) continue;
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_BITSMODE, bits), 0u) << bits << " bits, offered";
    }
}

TEST_P(RegionTable, OfferedControlsTakeTheirRangeEnds) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames: its settings reach nothing";
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    // Setters of the cooled cameras pause for their commands; no frame is read.
    platform::clock::setScale(20);
    {
        SCOPED_TRACE("single mode");
        ASSERT_NO_FATAL_FAILURE(expectRangeEndsTaken(h));
    }
    if (!offered(CAM_LIVEFRAME)) return;
    SCOPED_TRACE("live mode");
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(expectRangeEndsTaken(h));
}

}  // namespace

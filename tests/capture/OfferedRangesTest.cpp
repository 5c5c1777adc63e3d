// One camera of every family through the C API: each control it offers
// either reports a range that SetZORVEXParam takes at both ends, or is a
// reading of the cooler or the wheel's slot count whose range holds what it
// reads while SetZORVEXParam refuses it, or reports none (another reading,
// an availability flag, a switch another export drives); a range answered
// with 0 has all three numbers written, and one answered with ZORVEX_ERROR
// leaves the caller's numbers as they were. The virtual camera's switch,
// offered on the cameras whose frames it can take, takes its values.
#include "tests/support/CameraApiFixture.h"

namespace {

const test::NamedType RANGE_FAMILIES[] = {
    {"Usb3Sensor", 4001},
    {"Usb3CooledWithWheel", 4005},
    {"Usb3DdrCooled", 4023},
    {"CooledLargeSensor", 4071},
    {"PcieLargeSensor", 1712899587},
    {"Usb2", 3002},
    {"Usb2Cooled", 3009},
    {"StreamedCcd", 890},
    {"OlderCcd", 895},
    {"OlderCcdShutter", 16},
    {"CmosGuideCamera", 2001},
    {"VideoGuideCamera", 1001},
    {"WinUsbSensor", 1006},
};

// Ids past the probed ones that name controls too.
constexpr uint32_t LAST_CONTROL_ID = CAM_PRESSURE;
// Numbers a range answer must overwrite or leave.
constexpr double UNWRITTEN = -12345.5;

class OfferedRanges : public test::CameraApiFixture, public ::testing::WithParamInterface<test::NamedType> {};

TEST_P(OfferedRanges, EveryReportedRangeIsTakenAtBothEnds) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    // Setters of the cooled cameras pause for their commands; no frame is read.
    platform::clock::setScale(20);
    for (uint32_t id = 0; id <= LAST_CONTROL_ID; ++id) {
        if (IsZORVEXControlAvailable(h, id) == ZORVEX_ERROR) continue;  // CAM_BAYERTYPE answers its code
        SCOPED_TRACE(testing::Message() << "control " << id);
        double min = UNWRITTEN, max = UNWRITTEN, step = UNWRITTEN;
        if (GetZORVEXParamMinMaxStep(h, id, &min, &max, &step) != 0) {
            EXPECT_TRUE(min == UNWRITTEN && max == UNWRITTEN && step == UNWRITTEN) << "written without a range";
            continue;
        }
        EXPECT_TRUE(min != UNWRITTEN && max != UNWRITTEN && step != UNWRITTEN) << "a range left unwritten";
        EXPECT_LE(min, max);
        if (id == CONTROL_COOLTEMP || id == CONTROL_COOLPWM || id == CONTROL_CFWSLOTSNUM) {
            const double reading = GetZORVEXParam(h, id);
            EXPECT_TRUE(reading >= min && reading <= max) << reading << " outside " << min << ".." << max;
            EXPECT_EQ(SetZORVEXParam(h, id, min), ZORVEX_ERROR) << "a reading set";
            continue;
        }
        EXPECT_EQ(SetZORVEXParam(h, id, min), 0u) << "its minimum " << min;
        EXPECT_EQ(SetZORVEXParam(h, id, max), 0u) << "its maximum " << max;
    }
}

// A switch without a range still takes its values: the virtual camera's,
// where the camera offers it, takes 1 and 0 and reads them back.
TEST_P(OfferedRanges, OfferedVirtualCameraSwitchTakesOnAndOff) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    if (IsZORVEXControlAvailable(h, CONTROL_VCAM) != 0) return;
    for (double on : {1.0, 0.0}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, on), 0u) << on;
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_VCAM), on);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, OfferedRanges, ::testing::ValuesIn(RANGE_FAMILIES), test::namedTypeName);

}  // namespace

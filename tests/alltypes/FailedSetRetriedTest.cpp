// Every setter that answers an error when the camera's transfers fail: the
// value it carried was never taken, whatever the control reads afterwards
// (some classes store it before the write), so the same value sent again
// once the camera answers reaches the camera, judged by its request log;
// sent a third time it is held and sends nothing. The simulated camera
// fails every transfer during the first set. The CCD coolers' drive and
// target have their own table (tests/ccd/CoolerSentAgainTest.cpp).
#include <vector>

#include "sim/usb2/Usb2Wire.h"
#include "sim/usb3/Usb3Wire.h"
#include "tests/support/CameraApiFixture.h"

namespace {

constexpr int FAILING_SET_ANY_REGISTER = -1;

struct FailingSetter {
    uint32_t control;
    double start;     // set first, while the camera answers
    double value;     // then this one, another
    uint8_t request;  // the write that carries it
    int wIndex;       // the register it writes, or FAILING_SET_ANY_REGISTER
};

struct FailingSetterRow {
    const char* name;
    uint32_t type;
    std::vector<FailingSetter> setters;
};

void PrintTo(const FailingSetterRow& r, std::ostream* os) { *os << r.type; }

// The 1280 x 960 and 728 x 512 sensors' registers.
constexpr int FAILING_SET_LINE_LENGTH = 0x300C;

// White balance of the USB 3 colour cameras: red, blue and green requests.
std::vector<FailingSetter> usb3Balance() {
    return {{CONTROL_WBRED, 20, 80, sim::usb3wire::kWhiteBalanceRed, FAILING_SET_ANY_REGISTER},
            {CONTROL_WBBLUE, 20, 80, sim::usb3wire::kWhiteBalanceBlue, FAILING_SET_ANY_REGISTER},
            {CONTROL_WBGREEN, 20, 80, sim::usb3wire::kWhiteBalanceGreen, FAILING_SET_ANY_REGISTER}};
}

const FailingSetterRow FAILING_SETTERS[] = {
    // The 1280 x 1024 guide camera: gain 0x35, blanking 5.
    {"G2", 3001,
     {{CONTROL_GAIN, 20, 60, sim::usb2wire::kSensorWrite, 0x35},
      {CONTROL_SPEED, 0, 1, sim::usb2wire::kSpeed, FAILING_SET_ANY_REGISTER},
      {CONTROL_USBTRAFFIC, 0, 10, sim::usb2wire::kSensorWrite, 5}}},
    // Guide mode in single-frame mode sends the transfer depth again.
    {"G2H", 3008,
     {{CONTROL_USBTRAFFIC, 0, 10, sim::usb2wire::kSensorWrite, FAILING_SET_LINE_LENGTH},
      {CONTROL_GUIDEMODE, 0, 1, sim::usb2wire::kTransferBits, FAILING_SET_ANY_REGISTER}}},
    {"G2PC", 3011, {{CONTROL_GUIDEMODE, 0, 1, sim::usb2wire::kTransferBits, FAILING_SET_ANY_REGISTER}}},
    // The 728 x 512 camera: black level 0x301E, colour gains 0x305A, 0x3058, 0x3056.
    {"G2RC", 3012,
     {{CONTROL_OFFSET, 20, 40, sim::usb2wire::kSensorWrite, 0x301E},
      {CONTROL_WBRED, 20, 30, sim::usb2wire::kSensorWrite, 0x305A},
      {CONTROL_WBBLUE, 20, 30, sim::usb2wire::kSensorWrite, 0x3058},
      {CONTROL_WBGREEN, 20, 30, sim::usb2wire::kSensorWrite, 0x3056},
      {CONTROL_SPEED, 0, 1, sim::usb2wire::kSpeedByte, FAILING_SET_ANY_REGISTER},
      {CONTROL_USBTRAFFIC, 0, 10, sim::usb2wire::kSensorWrite, FAILING_SET_LINE_LENGTH}}},
    // Its class sends no gain equal to the one it stored.
    {"G2PM", 3014,
     {{CONTROL_GAIN, 20, 10, sim::usb2wire::kSensorWrite, 0x35},
      {CONTROL_SPEED, 0, 1, sim::usb2wire::kSpeed, FAILING_SET_ANY_REGISTER},
      {CONTROL_GUIDEMODE, 0, 1, sim::usb2wire::kTransferBits, FAILING_SET_ANY_REGISTER}}},
    {"G2TC", 3015, {{CONTROL_SPEED, 0, 1, sim::usb2wire::kSpeed, FAILING_SET_ANY_REGISTER}}},
    {"K28C", 4002, usb3Balance()},
    {"K80CLargeSensor", 4007, usb3Balance()},
    {"K11C", 4013, usb3Balance()},
    {"K25C", 4019, usb3Balance()},
    {"K96C", 4025, usb3Balance()},
    {"K72C", 4076, usb3Balance()},
};

class FailedSet : public test::CameraApiFixture {
protected:
    // The writes of `s` the camera received since the log was cleared.
    size_t writesOf(const FailingSetter& s) const {
        size_t n = 0;
        for (const sim::LogEntry& e : controls(s.request)) {
            const bool out = (e.requestType & 0x80) == 0;
            if (out && (s.wIndex == FAILING_SET_ANY_REGISTER || e.index == s.wIndex)) ++n;
        }
        return n;
    }
};

class FailedSetRetried : public FailedSet, public ::testing::WithParamInterface<FailingSetterRow> {};

TEST_P(FailedSetRetried, TheSameValueReachesTheCameraOnceItAnswers) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    for (const FailingSetter& s : GetParam().setters) {
        SCOPED_TRACE(testing::Message() << "control " << s.control << " at " << s.value);
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, s.control, &min, &max, &step), 0u);
        ASSERT_TRUE(s.start >= min && s.start <= max && s.value >= min && s.value <= max);
        ASSERT_EQ(SetZORVEXParam(h, s.control, s.start), 0u);
        device->faults().failControl(sim::FaultPlan::kAny, 1 << 30);
        device->faults().failBulk(sim::FaultPlan::kAny, 1 << 30);
        const uint32_t failed = SetZORVEXParam(h, s.control, s.value);
        device->faults().clear();
        ASSERT_NE(failed, 0u) << "the set answered success while the camera answered nothing";
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, s.control, s.value), 0u);
        EXPECT_GT(writesOf(s), 0u) << "the value sent again did not reach the camera";
        EXPECT_EQ(GetZORVEXParam(h, s.control), s.value);
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, s.control, s.value), 0u);
        EXPECT_EQ(writesOf(s), 0u) << "the value the camera took was sent again";
    }
}

// InitZORVEX answers 0 whatever the camera did: after an init the camera
// answered nothing to, the gain in force is sent again (the 1280 x 1024
// guide camera's init fails at its first write).
TEST_F(FailedSet, TheGainInForceReachesTheCameraAfterAFailedInit) {
    ASSERT_NO_FATAL_FAILURE(open(3001));
    const FailingSetter gain{CONTROL_GAIN, 20, 60, sim::usb2wire::kSensorWrite, 0x35};
    ASSERT_EQ(SetZORVEXParam(h, gain.control, gain.value), 0u);
    device->faults().failControl(sim::FaultPlan::kAny, 1 << 30);
    device->faults().failBulk(sim::FaultPlan::kAny, 1 << 30);
    InitZORVEX(h);
    device->faults().clear();
    ASSERT_EQ(GetZORVEXParam(h, gain.control), gain.value);
    device->log().clear();
    EXPECT_EQ(SetZORVEXParam(h, gain.control, gain.value), 0u);
    EXPECT_GT(writesOf(gain), 0u) << "the gain sent again did not reach the camera";
}

INSTANTIATE_TEST_SUITE_P(Types, FailedSetRetried, ::testing::ValuesIn(FAILING_SETTERS),
                         [](const ::testing::TestParamInfo<FailingSetterRow>& info) { return info.param.name; });

}  // namespace

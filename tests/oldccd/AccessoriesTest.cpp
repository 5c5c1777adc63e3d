// The host-side cooler regulation and its cadence, the manual drive, the
// filter wheel, the trigger, the cancels, and the same camera found by its
// CyUSB product id.
#include <algorithm>
#include <cmath>

#include "sim/camera/Thermistor.h"
#include "tests/oldccd/OldCcdFixture.h"
#include "transport/ZRVCAM.h"

namespace {

using namespace oldccdtest;

using Command = std::vector<uint8_t>;

class OldCcdAccessories : public OldCcdFixture {};

// From the opened state each call flips the read phase; every other one of
// the remaining calls runs a PID step: step, read, nothing, read, step, ...
TEST_F(OldCcdAccessories, CoolerCadenceAndFirstStep) {
    ASSERT_NO_FATAL_FAILURE(openModel(895));
    const double target = 15;
    struct Step {
        size_t commands, reads;
    };
    const Step steps[] = {{1, 0}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}, {2, 3}};
    for (const Step& s : steps) {
        ASSERT_EQ(ControlZORVEXTemp(h, target), 0u);
        EXPECT_EQ(commands().size(), s.commands);
        EXPECT_EQ(statusReads(), s.reads);
    }
    // The first step from a drive of 0: Kp (1 + T / Ti) e, Kp 0.4, T 4, Ti 20.
    const double mv = sim::thermistor::countsFromDegrees(sim::CameraCooler::kAmbient) * 1.024;
    const double e = mv - ZRVCAM::degreeToMV(target);
    const double drive = std::clamp(0.4 * (1 + 4.0 / 20) * e, 0.0, 255.0);
    ASSERT_FALSE(commands().empty());
    const Command first = commands().front();
    EXPECT_EQ(first, (Command{1, static_cast<uint8_t>(drive), static_cast<uint8_t>(drive >= 1 ? 0x81 : 0x01)}));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), target);
}

// Repeated calls on a fast clock bring the sensor to the target and hold it.
TEST_F(OldCcdAccessories, LongExposureHostRegulationReachesTheTarget) {
    ASSERT_NO_FATAL_FAILURE(openModel(896));
    const double ambient = camera->temperature();
    platform::clock::setScale(1000);
    for (int i = 0; i < 1200; ++i) {
        ASSERT_EQ(ControlZORVEXTemp(h, -5), 0u);
        Sleep(1000);
    }
    EXPECT_LT(camera->temperature(), ambient - 20);
    EXPECT_NEAR(camera->temperature(), -5, 1.0);
    EXPECT_NEAR(GetZORVEXParam(h, CONTROL_COOLTEMP), -5, 1.0);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLPWM), 50);
}

// The drive reads 0 (off) until one is sent. A manual drive outside 0..255
// is refused; one inside is sent only when it changes; after automatic
// regulation the first manual drive always goes out.
TEST_F(OldCcdAccessories, ManualDriveInItsRangeAndNotRepeated) {
    ASSERT_NO_FATAL_FAILURE(openModel(897));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), 0.0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 300), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, -4), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    EXPECT_EQ(commands(), (std::vector<Command>{{1, 255, 0x81}, {1, 0, 0x01}}));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), 0.0);
    EXPECT_EQ(camera->lastDrive(), 0);
    ASSERT_EQ(ControlZORVEXTemp(h, 50), 0u);  // warmer than the sensor: the step drives 0
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    EXPECT_EQ(commands().size(), 4u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -100.0);
}

// Orders are the slot number as the data byte of 0xC1, answered once sent
// (the order reads no status); the status reports the slot the wheel stands
// at as the order character, polled until it is the one ordered.
TEST_F(OldCcdAccessories, FilterWheelOrdersAndStatus) {
    ASSERT_NO_FATAL_FAILURE(openModel(895));
    platform::clock::setScale(20);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), 9.0);
    char order[] = "3";
    const size_t reads = statusReads();
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(statusReads(), reads) << "the order waited for the wheel";
    ASSERT_EQ(controls(FILTER_ORDER).size(), 1u);
    EXPECT_EQ(controls(FILTER_ORDER).back().data, Command{3});
    char status = 0;
    EXPECT_TRUE(test::waitFor([&] { return GetZORVEXCFWStatus(h, &status) == 0 && status == '3'; },
                              test::CAMERA_PATIENCE_MS));
    EXPECT_FALSE(camera->wheelMoving());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, '7'), 0u);
    EXPECT_EQ(controls(FILTER_ORDER).back().data, Command{7});
    // A longer order is refused after it is recorded: nothing goes out.
    char two[] = "12";
    EXPECT_NE(SendOrder2ZORVEXCFW(h, two, 2), 0u);
    EXPECT_EQ(controls(FILTER_ORDER).size(), 2u);
}

// In trigger mode the camera waits for its trigger; the frame follows it.
TEST_F(OldCcdAccessories, TriggeredExposureWaitsForTheTriggerThreaded) {
    ASSERT_NO_FATAL_FAILURE(openModel(897));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 10, 10, 32, 16), 0u);
    ASSERT_EQ(SetZORVEXTrigerFunction(h, 1), 0u);
    EXPECT_EQ(commands(), (std::vector<Command>{{0xFE, 1}}));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    Sleep(200);
    EXPECT_FALSE(readDone.load());
    EXPECT_TRUE(camera->exposing());
    camera->trigger();
    ASSERT_TRUE(readEnds(test::CAMERA_PATIENCE_MS));
    EXPECT_EQ(readResult, 0u);
    EXPECT_EQ(background.width, 32u);
    EXPECT_EQ(camera->framesMade(), 1u);
}

// Cancelling with the readout while the single-frame read waits for the
// exposure ends the read at once; the camera drops the frame.
TEST_F(OldCcdAccessories, AbortEndsTheWaitingReadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openModel(895));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 64, 64), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    Sleep(100);
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    ASSERT_TRUE(readEnds(10000));
    EXPECT_NE(readResult, 0u);
    EXPECT_EQ(commands(), (std::vector<Command>{{0xFF, 0}}));
    EXPECT_FALSE(camera->exposing());
    EXPECT_EQ(camera->framesMade(), 0u);
    // The stop command ends an exposure early: its frame is readable at once.
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(CancelZORVEXExposing(h), 0u);
    EXPECT_EQ(commands().back(), (Command{0x00, 0}));
    EXPECT_TRUE(test::waitFor([&] { return camera->framesMade() == 1; }, 10000));
}

// The same model found by its CyUSB product id reads the same frames and
// its status pipe the same way.
TEST_F(OldCcdAccessories, FoundOnTheCyUsbDriver) {
    ASSERT_NO_FATAL_FAILURE(openOnCyUsb(895));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 200, 40, 30), 0u);
    Picture p;
    ASSERT_EQ(takeSingle(&p), 0u);
    const uint64_t line = camera->block().lineSize;
    ASSERT_NO_FATAL_FAILURE(
        expectPixels(p, [&](uint32_t c, uint32_t r) { return f((200 + r) * line + 100 + c); }));
    const double t = GetZORVEXParam(h, CONTROL_COOLTEMP);
    EXPECT_NEAR(t, sim::CameraCooler::kAmbient, 0.5);
    EXPECT_EQ(statusReads(), 1u);
}

}  // namespace

// Temperature regulation, guide relays and the filter wheel.
#include "X2Fixture.h"

namespace x2test {
namespace {

using Accessory = X2Test;

TEST_F(Accessory, RelaysPulseEachDirectionForItsDuration) {
    const struct {
        int xPlus, xMinus, yPlus, yMinus;
        bool uncapped;
        std::vector<std::string> pulses;
    } cases[] = {
        {50, 0, 400, 0, false, {"ControlZORVEXGuide 3 500", "ControlZORVEXGuide 2 3000"}},
        {50, 0, 400, 0, true, {"ControlZORVEXGuide 3 500", "ControlZORVEXGuide 2 4000"}},
        {0, 30, 0, 20, false, {"ControlZORVEXGuide 0 300", "ControlZORVEXGuide 1 200"}},
        {300, 301, 0, 0, false, {"ControlZORVEXGuide 3 3000", "ControlZORVEXGuide 0 3000"}},
        // Long pulses saturate at what the export carries instead of wrapping.
        {7000, 0, 0, 0, false, {"ControlZORVEXGuide 3 3000"}},
        {7000, 0, 0, 0, true, {"ControlZORVEXGuide 3 65535"}},
        {0, 70000, 0, 0, true, {"ControlZORVEXGuide 0 65535"}},
        {0, 0, 0, 6553, true, {"ControlZORVEXGuide 1 65530"}},
        {-5, 0, -1, 0, true, {}},
        {0, 0, 0, 0, false, {}},
    };
    link();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.xPlus << " " << c.xMinus << " " << c.yPlus << " " << c.yMinus << " "
                                          << c.uncapped);
        sdk.clearCalls();
        EXPECT_EQ(camera->CCActivateRelays(c.xPlus, c.xMinus, c.yPlus, c.yMinus, c.uncapped), 0);
        EXPECT_EQ(sdk.matching("ControlZORVEXGuide"), c.pulses);
    }
    EXPECT_TRUE(sdk.logged("TS: Guide nXPlus, 500 milliseconds "));
    EXPECT_TRUE(sdk.logged("TS: Guide nXMinus, 300 milliseconds "));
    EXPECT_TRUE(sdk.logged("TS: Guide nYPlus, 3000 milliseconds "));
}

TEST_F(Accessory, RelaysNeedAGuidePort) {
    FakeCamera fake = fullCamera();
    fake.controls.erase(CONTROL_ST4PORT);
    link(fake);
    EXPECT_EQ(camera->CCActivateRelays(10, 10, 10, 10, false), 0);
    EXPECT_EQ(sdk.count("ControlZORVEXGuide"), 0u);
}

// The host's position n is the wheel's n-th slot: the wheels of the USB3
// and PCIe cameras name their first slot "1", those of the CCD and USB2
// cameras "0".
TEST_F(Accessory, FilterWheelMovesAndWaitsForThePosition) {
    const struct {
        uint16_t type;
        int target;
        int arrivesAtPoll;  // 0: never
        int result;
        const char* order;  // null: nothing sent
        size_t polls;
        size_t sleeps;
    } cases[] = {
        {4069, 3, 1, 0, "4", 1, 0},
        {4069, 0, 4, 0, "1", 4, 3},
        {4069, 8, 10, 0, "9", 10, 9},
        {4069, 5, 0, x2::ERR_CMDFAILED, "6", 10, 9},
        {4069, 9, 1, x2::ERR_CMDFAILED, nullptr, 0, 0},
        {4069, -1, 1, x2::ERR_CMDFAILED, nullptr, 0, 0},
        {50691, 0, 1, 0, "1", 1, 0},  // a PCIe camera: its product id
        {890, 0, 1, 0, "0", 1, 0},
        {890, 9, 2, 0, "9", 2, 1},
        {890, 10, 1, x2::ERR_CMDFAILED, nullptr, 0, 0},
        {3013, 2, 1, 0, "2", 1, 0},
        {9001, 2, 1, 0, "2", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.target);
        startOver();
        FakeCamera fake = fullCamera();
        fake.type = c.type;
        fake.wheelArrivesAtPoll = c.arrivesAtPoll;
        link(fake);
        record.sleeps.clear();
        EXPECT_EQ(camera->startFilterWheelMoveTo(c.target), c.result);
        EXPECT_EQ(sdk.matching("SendOrder2ZORVEXCFW"),
                  c.order != nullptr ? std::vector<std::string>{std::string("SendOrder2ZORVEXCFW ") + c.order}
                                     : std::vector<std::string>{});
        EXPECT_EQ(sdk.count("GetZORVEXCFWStatus"), c.polls);
        EXPECT_EQ(record.sleeps, std::vector<int>(c.sleeps, 1000));
    }
    bool complete = false;
    EXPECT_EQ(camera->isCompleteFilterWheelMoveTo(complete), 0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(camera->endFilterWheelMoveTo(), 0);
    EXPECT_EQ(camera->abortFilterWheelMoveTo(), 0);
}

// A camera without a wheel, or whose wheel does not answer, has no slots;
// a count is held to the slots one character names.
TEST_F(Accessory, FilterCountIsTheCamerasSlotCount) {
    create();
    int count = -3;
    EXPECT_EQ(camera->filterCount(count), 0);
    EXPECT_EQ(count, 0) << "unlinked";
    const struct {
        const char* name;
        uint16_t type;
        bool offered;
        double slots;  // what GetZORVEXParam answers
        int count;
    } cases[] = {
        {"seven slots", 4069, true, 7, 7},
        {"nine slots", 890, true, 9, 9},
        {"no wheel", 4069, false, 7, 0},
        {"wheel does not answer", 50691, true, 4294967295.0, 0},
        {"negative answer", 890, true, -1, 0},
        {"more than slots 1 to 9", 4069, true, 12, 9},
        {"more than slots 0 to 9", 890, true, 12, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        FakeCamera fake = fullCamera();
        fake.type = c.type;
        fake.values[CONTROL_CFWSLOTSNUM] = c.slots;
        if (!c.offered) fake.controls.erase(CONTROL_CFWSLOTSNUM);
        link(fake);
        count = -3;
        EXPECT_EQ(camera->filterCount(count), 0);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(Accessory, RegulationRunsOneStepPerQuery) {
    FakeCamera fake = fullCamera();
    fake.values[CONTROL_COOLTEMP] = 3.5;
    fake.values[CONTROL_COOLPWM] = 127.5;
    link(fake);
    double temperature = 99, power = 99, setPoint = 99;
    bool enabled = true;
    char text[8] = "keep";
    // Off: outputs as the host passed them.
    EXPECT_EQ(camera->CCQueryTemperature(temperature, power, text, sizeof text, enabled, setPoint), 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(temperature, 99);
    EXPECT_TRUE(sdk.calls().empty());

    EXPECT_EQ(camera->CCRegulateTemp(true, -5.0), 0);
    EXPECT_EQ(sdk.calls(), (std::vector<std::string>{"GetZORVEXParamMinMaxStep 18", "ControlZORVEXTemp -5"}));
    sdk.clearCalls();
    EXPECT_EQ(camera->CCQueryTemperature(temperature, power, text, sizeof text, enabled, setPoint), 0);
    EXPECT_EQ(sdk.calls(), (std::vector<std::string>{"GetZORVEXParamMinMaxStep 18", "SetZORVEXParam 18 -5",
                                                     "GetZORVEXParam 14", "GetZORVEXParam 15", "GetZORVEXParam 18"}));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(temperature, 3.5);
    EXPECT_DOUBLE_EQ(power, 50.0);
    EXPECT_EQ(setPoint, -5.0);
    EXPECT_STREQ(text, "keep");
    EXPECT_TRUE(sdk.logged("X2Camera::CCQueryTemperature(): dCurTemp: 3.5, dCurPower: 50.0, dCurSetPoint: -5.0 "));

    sdk.clearCalls();
    EXPECT_EQ(camera->CCRegulateTemp(false, 0.0), 0);
    EXPECT_EQ(sdk.calls(), std::vector<std::string>{"SetZORVEXParam 16 0"});
    EXPECT_EQ(camera->CCQueryTemperature(temperature, power, text, sizeof text, enabled, setPoint), 0);
    EXPECT_FALSE(enabled);
    double recommended = 0;
    EXPECT_EQ(camera->CCGetRecommendedSetpoint(recommended), 0);
    EXPECT_EQ(recommended, -10.0);
}

// The camera refuses a target outside the range it reports and keeps no
// regulation at all: the set-point beyond either end goes out as that end,
// at the start and at every query's step.
TEST_F(Accessory, SetPointBeyondTheCoolerRangeGoesOutAsItsEnd) {
    FakeCamera fake = fullCamera();
    fake.ranges[CONTROL_COOLER] = {-50, 50, 0.5};
    link(fake);
    const struct {
        double asked;
        const char* started;
        const char* stepped;
    } rows[] = {
        {-100, "ControlZORVEXTemp -50", "SetZORVEXParam 18 -50"},
        {-12.5, "ControlZORVEXTemp -12.5", "SetZORVEXParam 18 -12.5"},
        {100, "ControlZORVEXTemp 50", "SetZORVEXParam 18 50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked);
        sdk.clearCalls();
        EXPECT_EQ(camera->CCRegulateTemp(true, row.asked), 0);
        EXPECT_EQ(sdk.count(row.started), 1u);
        double temperature = 0, power = 0, setPoint = 0;
        bool enabled = false;
        EXPECT_EQ(camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, setPoint), 0);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(sdk.count(row.stepped), 1u);
    }
}

TEST_F(Accessory, TemperatureNeedsALinkedCameraWithACooler) {
    create();
    double temperature = 0, power = 0, setPoint = 0, recommended = 0;
    bool enabled = false;
    EXPECT_EQ(camera->CCRegulateTemp(true, -5), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, setPoint), x2::ERR_NOLINK);
    EXPECT_EQ(camera->CCGetRecommendedSetpoint(recommended), x2::ERR_NOTAVAILABLE);
    EXPECT_EQ(recommended, 100.0);
    camera.reset();
    test::resetPluginProcessState();
    FakeCamera fake = fullCamera();
    fake.controls.erase(CONTROL_COOLER);
    link(fake);
    EXPECT_EQ(camera->CCRegulateTemp(true, -5), x2::ERR_NOTAVAILABLE);
    EXPECT_EQ(camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, setPoint), x2::ERR_NOTAVAILABLE);
    EXPECT_TRUE(sdk.calls().empty());
}

TEST_F(Accessory, ShutterFanAndPulseOutAreAccepted) {
    link();
    bool noShutter = true;
    EXPECT_EQ(camera->CCSetFan(true), 0);
    EXPECT_EQ(camera->CCPulseOut(3, true, 0), 0);
    EXPECT_EQ(camera->CCSetShutter(true), 0);
    EXPECT_EQ(camera->hasNoShutter(0, 0, noShutter), 0);
    EXPECT_FALSE(noShutter);
    EXPECT_TRUE(sdk.calls().empty());
    EXPECT_TRUE(sdk.logged("X2Camera::CCSetFan() not implemented... "));
}

}  // namespace
}  // namespace x2test

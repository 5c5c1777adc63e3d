// The host's side of the plug-in, end to end: libzorvex.so loaded by path
// with two simulated cameras plugged by ZORVEX_SIM, its two entry points
// looked up by name, and the camera object driven through the host's
// interfaces only, as the host program drives it. A 1920 x 1200 cooled
// colour camera is the host's camera of most cases; a 9600 x 6422 cooled
// colour camera, a 2112 x 2048 one (whose single frames come out of its DDR
// through the inline reader) and a 6104 x 4120 one take a sub-frame,
// regulate and are aborted while the readout waits on the camera's DDR. Two
// CCD cameras regulate toward their cooler range's end when the host's
// set-point lies beyond it.
#include "tests/x2host/HostSession.h"

namespace {

using namespace x2host;

// Name, factory, dialog, link; a binned sub-frame and then the full chip,
// each checked sample by sample against what the sensor made; disconnect
// and destroy.
TEST_F(HostSession, TakesBinnedSubFrameAndFullFrame) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    EXPECT_EQ(record.settings[chosenId]["Selected Device"], chosenId);

    int bins = 0, xBin = 0, yBin = 0;
    ASSERT_EQ(camera->CCGetNumBins(0, 0, bins), 0);
    ASSERT_EQ(bins, 2);
    EXPECT_EQ(camera->CCGetBinSizeFromIndex(0, 0, 1, xBin, yBin), 0);
    EXPECT_EQ(xBin, 2);
    EXPECT_EQ(yBin, 2);
    int width = 0, height = 0;
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 1, 1, false, width, height), 0);
    EXPECT_EQ(width, K28C.chipWidth);
    EXPECT_EQ(height, K28C.chipHeight);
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 2, 2, false, width, height), 0);
    EXPECT_EQ(width, K28C.chipWidth / 2);
    EXPECT_EQ(height, K28C.chipHeight / 2);

    ASSERT_NO_FATAL_FAILURE(expose(2, 37, 21, 40, 24, 0.5));
    const HostPicture binned = readout(40, 24);
    EXPECT_TRUE(isSensorRegion(binned, 37 * 2, 21 * 2, 2));

    ASSERT_NO_FATAL_FAILURE(expose(1, 0, 0, K28C.chipWidth, K28C.chipHeight, 0.5));
    const HostPicture full = readout(K28C.chipWidth, K28C.chipHeight);
    EXPECT_TRUE(isSensorRegion(full, 0, 0, 1));

    EXPECT_EQ(camera->CCDisconnect(true), 0);
    EXPECT_FALSE(camera->linkedFlag());
    bool complete = false;
    EXPECT_EQ(camera->CCIsExposureFinished(0, 0, complete), x2::ERR_NOLINK);
    destroy();
}

// The camera's accessories through the plug-in: the cooler regulates toward
// the set-point the host queries, the relays pulse the camera's guide pins,
// and the filter wheel moves and arrives while the host's sleeper waits.
TEST_F(HostSession, CoolerRelaysAndFilterWheel) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulates());

    const size_t pulsesBefore = sentToCamera(GUIDE_REQUEST).size();
    EXPECT_EQ(camera->CCActivateRelays(5, 0, 0, 3, false), 0);
    const std::vector<Sent> pulses = sentToCamera(GUIDE_REQUEST);
    ASSERT_EQ(pulses.size(), pulsesBefore + 4);
    const GuidePin expected[] = {GUIDE_X_PLUS, GUIDE_X_PLUS, GUIDE_Y_MINUS, GUIDE_Y_MINUS};
    for (size_t i = 0; i < 4; ++i) {
        const Sent& s = pulses[pulsesBefore + i];
        EXPECT_EQ(s.index, expected[i].index) << i;
        EXPECT_EQ(s.data, std::vector<uint8_t>{uint8_t(expected[i].on | (i % 2))}) << i;
    }

    auto* wheel = view<x2::FilterWheelMoveToInterface>(x2::FILTER_WHEEL_MOVE_TO_ID);
    ASSERT_NE(wheel, nullptr);
    int slots = 0;
    EXPECT_EQ(wheel->filterCount(slots), 0);
    EXPECT_EQ(slots, 7);
    EXPECT_EQ(wheel->startFilterWheelMoveTo(4), 0) << "the wheel reported the position";
    bool arrived = false;
    EXPECT_EQ(wheel->isCompleteFilterWheelMoveTo(arrived), 0);
    EXPECT_TRUE(arrived);
    // The host's position 4 is the fifth slot, which this wheel names "5".
    const std::vector<Sent> orders = sentToCamera(WHEEL_ORDER_REQUEST);
    bool ordered = false;
    for (const Sent& s : orders) ordered = ordered || s.data == std::vector<uint8_t>{'5'};
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(record.sleeps.empty()) << "a three-slot move outlasts the first poll";

    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

TEST_F(HostSession, AbortFromAnotherThreadEndsTheReadout) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    ASSERT_NO_FATAL_FAILURE(expectAbortEndsTheReadout());
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

// The guider slot opens its settings dialog on the camera the imager slot
// has linked: the dialog reads the camera's ranges and leaves it open, so
// the imager's next exposure delivers.
TEST_F(HostSession, AnotherSlotsDialogLeavesTheLinkedCameraWorking) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    test::HostRecord guiderRecord;
    test::FakeServices guiderServices(guiderRecord);
    std::unique_ptr<x2::CameraDriverInterface> guider(makeObject(guiderServices, 1));
    ASSERT_NE(guider, nullptr);
    test::FakeDialogService& dialog = guiderServices.facade->addDialog();
    const std::string shown = chosenId;
    // The user picks the imager's camera in the guider's list; the timer
    // fills the controls from it.
    dialog.whileRunning = {
        [shown](test::FakeExchange& widgets, x2::X2GUIEventInterface&) {
            const std::vector<std::string>& items = widgets[x2::ui::CAMERA_LIST].items;
            const auto at = std::find(items.begin(), items.end(), shown);
            ASSERT_NE(at, items.end());
            widgets[x2::ui::CAMERA_LIST].currentIndex = int(at - items.begin());
        },
        test::FakeDialogService::fire(x2::ui::TIMER_EVENT),
    };
    dialog.pressOK = false;
    void* found = nullptr;
    ASSERT_EQ(guider->queryAbstraction(x2::MODAL_SETTINGS_DIALOG_ID, &found), 0);
    auto* settings = static_cast<x2::ModalSettingsDialogInterface*>(found);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->execModalSettingsDialog(), 0);
    EXPECT_GT(dialog.widgets.intOf(x2::ui::GAIN, x2::ui::MAXIMUM), 0) << "the dialog asked the camera";

    ASSERT_NO_FATAL_FAILURE(expose(1, 8, 4, 32, 16, 0.2));
    const HostPicture picture = readout(32, 16);
    EXPECT_TRUE(isSensorRegion(picture, 8, 4, 1));
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    guider.reset();
    destroy();
}

// CCD cameras whose cooler takes targets of -50..50 C and refuses any other:
// the older one regulated on the host, one step per query, and a streamed
// one regulating on its own. The host's set-point beyond either end
// regulates toward that end.
const CameraRow COOLER_ROWS[] = {
    {"OlderCcd", {"895,4001:0A01", "ZRVK12-M-", 0, 0, 0, nullptr}},
    {"StreamedCcd", {"890:0A89,4001:0A01", "DXK40-M-", 0, 0, 0, nullptr}},
};

class HostCcdCooler : public HostSessionPerCamera {};

TEST_P(HostCcdCooler, SetPointBeyondTheRangeRegulatesTowardItsEnd) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    double ambient = 100, temperature = 100, power = -1, reported = 0;
    bool enabled = false;
    ASSERT_EQ(camera->CCRegulateTemp(true, 100), 0);
    ASSERT_EQ(camera->CCQueryTemperature(ambient, power, nullptr, 0, enabled, reported), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(reported, 50.0);

    ASSERT_EQ(camera->CCRegulateTemp(true, -100), 0);
    EXPECT_TRUE(waitUntil([&] {
        camera->CCQueryTemperature(temperature, power, nullptr, 0, enabled, reported);
        return temperature < ambient - 3;
    })) << "still at " << temperature << " from " << ambient;
    EXPECT_EQ(reported, -50.0);
    EXPECT_GT(power, 0.0);
    EXPECT_EQ(camera->CCRegulateTemp(false, 0), 0);
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

INSTANTIATE_TEST_SUITE_P(Cameras, HostCcdCooler, ::testing::ValuesIn(COOLER_ROWS), rowName);

struct LargeSensorRow {
    const char* name;
    const HostCamera* camera;
};

void PrintTo(const LargeSensorRow& r, std::ostream* os) { *os << r.name; }

const LargeSensorRow LARGE_SENSOR_ROWS[] = {{"K42C", &K42C}, {"K36", &K36}, {"K82C", &K82C}};

class HostSessionLargeSensor : public HostSession, public ::testing::WithParamInterface<LargeSensorRow> {
protected:
    const HostCamera& hostCamera() const override { return *GetParam().camera; }
};

// A 2 x 2 sub-frame read into the host's buffer, the cooler, and an abort
// while the readout waits on the camera's DDR that leaves the next exposure
// good.
TEST_P(HostSessionLargeSensor, SubFrameCoolerAndAbort) {
    ASSERT_NO_FATAL_FAILURE(createAndLink());
    int width = 0, height = 0;
    EXPECT_EQ(camera->CCGetChipSize(0, 0, 2, 2, false, width, height), 0);
    EXPECT_EQ(width, hostCamera().chipWidth / 2);
    EXPECT_EQ(height, hostCamera().chipHeight / 2);
    ASSERT_NO_FATAL_FAILURE(expose(2, 37, 21, 40, 24, 0.5));
    const HostPicture binned = readout(40, 24);
    EXPECT_TRUE(isSensorRegion(binned, 37 * 2, 21 * 2, 2));
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulates());
    ASSERT_NO_FATAL_FAILURE(expectAbortEndsTheReadout());
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    destroy();
}

INSTANTIATE_TEST_SUITE_P(Models, HostSessionLargeSensor, ::testing::ValuesIn(LARGE_SENSOR_ROWS),
                         [](const ::testing::TestParamInfo<LargeSensorRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// Scripted runs of the settings dialog.
#include "X2Fixture.h"

namespace x2test {
namespace {

using Step = test::FakeDialogService::Step;
const Step kTimer = test::FakeDialogService::fire("on_timer");

// A user's change of a widget while the dialog runs.
Step set(const std::string& widget, const std::string& property, int value) {
    return [=](test::FakeExchange& widgets, x2::X2GUIEventInterface&) { widgets[widget].ints[property] = value; };
}

Step check(const std::string& widget, int state) {
    return [=](test::FakeExchange& widgets, x2::X2GUIEventInterface&) { widgets[widget].checked = state; };
}

Step pick(int index) {
    return [=](test::FakeExchange& widgets, x2::X2GUIEventInterface&) {
        widgets["comboBoxCamera"].currentIndex = index;
    };
}

class Dialog : public X2Test {
protected:
    test::FakeDialogService& dialog() { return services->facade->addDialog(); }
    void expectAllReleased() {
        EXPECT_EQ(services->facade->releases, services->facade->handedOut);
        EXPECT_EQ(services->facade->badReleases, 0);
    }
};

TEST_F(Dialog, CancelStillLoadsTheSettingsOfTheShownCamera) {
    FakeCamera fake = fullCamera("ZRVK23C-0A1B");
    sdk.add(fake);
    create();
    record.settings["ZRVK23C-0A1B"] = {{"Selected Device", "ZRVK23C-0A1B"}, {"Gain", "77"}, {"Offset", "5"}};
    auto& run = dialog();
    run.pressOK = false;
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(run.loadedFile, "ZORVEX.ui");
    EXPECT_EQ(run.loadedKind, 3);
    EXPECT_EQ(run.loadedInstance, -1);
    EXPECT_EQ(run.widgets["comboBoxCamera"].items, std::vector<std::string>{"ZRVK23C-0A1B"});
    EXPECT_EQ(run.widgets.intOf("spinBoxGain", "value"), 77);
    EXPECT_EQ(run.widgets.intOf("spinBoxGain", "maximum"), 400);
    EXPECT_EQ(run.widgets.intOf("spinBoxOffset", "value"), 5);
    EXPECT_EQ(run.widgets.intOf("spinBoxOffset", "maximum"), 255);
    EXPECT_FALSE(run.widgets["checkBoxRotate"].enabled);
    EXPECT_TRUE(record.settingWrites.empty());
    EXPECT_FALSE(sdk.isOpen(0));  // opened for the ranges, closed again
    expectAllReleased();
    // The loaded selection is in force: a link now finds the camera.
    EXPECT_EQ(camera->CCEstablishLink(0), 0);
}

TEST_F(Dialog, CancelOnANeverSavedCameraLeavesNoneSelected) {
    sdk.add(fullCamera("ZRVK23C-0A1B"));
    create();
    dialog().pressOK = false;
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_NOCAMERASELECTED);
}

TEST_F(Dialog, OkSavesTheSettingsAndRotationOnlyForRotatingModels) {
    const struct {
        const char* id;
        int checked;
        const char* savedRotate;
        int chipWidth;  // as the host sees it at bin 1 after linking
    } cases[] = {{"ZRVK64-0F", 1, "1", 30}, {"ZRVK64-0F", 0, "0", 40}, {"ZRVK23C-1", 1, "0", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " checked " + std::to_string(c.checked));
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        record.settings.clear();
        FakeCamera fake = fullCamera(c.id);
        fake.width = 40;
        fake.height = 30;
        sdk.add(fake);
        create();
        auto& run = dialog();
        run.whileRunning = {set("spinBoxGain", "value", 123), set("spinBoxOffset", "value", 9),
                            check("checkBoxRotate", c.checked)};
        ASSERT_EQ(camera->execModalSettingsDialog(), 0);
        const auto& saved = record.settings[c.id];
        EXPECT_EQ(saved.at("Selected Device"), c.id);
        EXPECT_EQ(saved.at("Gain"), "123");
        EXPECT_EQ(saved.at("Offset"), "9");
        EXPECT_EQ(saved.at("Read Mode"), "0");
        EXPECT_EQ(saved.at("Rotate"), c.savedRotate);
        EXPECT_TRUE(sdk.logged(std::string("X2Camera::execModalSettingsDialog() selected camera: ") + c.id));
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
        int width = 0, height = 0;
        camera->CCGetChipSize(0, 0, 1, 1, false, width, height);
        EXPECT_EQ(width, c.chipWidth);
        EXPECT_EQ(sdk.count("SetZORVEXParam 6 123"), 1u);
        expectAllReleased();
    }
}

TEST_F(Dialog, ReadModeIsChosenAfterTwoTicks) {
    FakeCamera fake = fullCamera();
    fake.readModes = {"HIGH GAIN", "LOW NOISE", "BIN2"};
    sdk.add(fake);
    create();
    record.settings[fake.id] = {{"Selected Device", fake.id}, {"Read Mode", "2"}};
    auto& run = dialog();
    std::vector<std::string> labels;
    const Step label = [&labels](test::FakeExchange& w, x2::X2GUIEventInterface&) {
        labels.push_back(w["label_4"].text);
    };
    run.whileRunning = {set("spinBoxReadMode", "value", 1), kTimer, label, kTimer, label,
                        set("spinBoxReadMode", "value", 1), kTimer, label};
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    // The first two ticks put the stored mode back; the third takes the user's.
    EXPECT_EQ(labels, (std::vector<std::string>{"3/3:BIN2", "3/3:BIN2", "2/3:LOW NOISE"}));
    EXPECT_EQ(run.widgets.intOf("spinBoxReadMode", "maximum"), 2);
    EXPECT_TRUE(run.widgets["spinBoxReadMode"].enabled);
    EXPECT_EQ(record.settings[fake.id]["Read Mode"], "1");
    EXPECT_EQ(sdk.matching("GetZORVEXReadModeName"),
              (std::vector<std::string>{"GetZORVEXReadModeName 0", "GetZORVEXReadModeName 1",
                                        "GetZORVEXReadModeName 2", "GetZORVEXReadModeName 3"}));
}

TEST_F(Dialog, OneOrNoReadModeShowsTheStandardMode) {
    for (const std::vector<std::string>& modes : {std::vector<std::string>{"NON-EXIST", "SECOND"},
                                                  std::vector<std::string>{}, std::vector<std::string>{"ONLY"}}) {
        SCOPED_TRACE(modes.size());
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera();
        fake.readModes = modes;
        sdk.add(fake);
        create();
        auto& run = dialog();
        run.whileRunning = {kTimer};
        ASSERT_EQ(camera->execModalSettingsDialog(), 0);
        EXPECT_EQ(run.widgets["label_4"].text, "1/1:STANDARD MODE");
        EXPECT_EQ(run.widgets.intOf("spinBoxReadMode", "maximum"), 0);
        EXPECT_FALSE(run.widgets["spinBoxReadMode"].enabled);
    }
}

// A stored read mode the camera does not have, or a list index the host
// reports outside the list, is not used to index anything.
TEST_F(Dialog, OutOfRangeIndicesAreNotUsed) {
    FakeCamera fake = fullCamera("ZRVK23C-1");
    fake.readModes = {"A", "B", "C"};
    sdk.add(fake);
    sdk.add(fullCamera("ZRVK23C-2"));
    create();
    record.settings["ZRVK23C-1"] = {{"Selected Device", "ZRVK23C-1"}, {"Read Mode", "5"}};
    auto& run = dialog();
    std::string label;
    run.whileRunning = {kTimer, kTimer, kTimer,
                        [&label](test::FakeExchange& w, x2::X2GUIEventInterface&) { label = w["label_4"].text; },
                        pick(-1), kTimer};
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(label, "1/1:STANDARD MODE");
    // An empty list selection shows no camera and stores an empty selection.
    EXPECT_FALSE(run.widgets["spinBoxGain"].enabled);
    EXPECT_EQ(record.settings[""]["Selected Device"], "");
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_NOCAMERASELECTED);
}

TEST_F(Dialog, ChoosingAnotherCameraWhileLinkedDisconnectsAndRefills) {
    FakeCamera second = fullCamera("ZRVG3-2");
    second.ranges[CONTROL_GAIN] = {0, 1000, 1};
    sdk.add(second);
    link(fullCamera("ZRVK23C-1"));  // listed after the first
    // The scan lists cameras in the order they were plugged.
    auto& run = dialog();
    std::string gainRange;
    run.whileRunning = {kTimer, pick(0), kTimer, kTimer,
                        [&gainRange](test::FakeExchange& w, x2::X2GUIEventInterface&) { gainRange = w["label_2"].text; }};
    run.pressOK = false;
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(run.widgets["comboBoxCamera"].items, (std::vector<std::string>{"ZRVG3-2", "ZRVK23C-1"}));
    EXPECT_FALSE(camera->linkedFlag());
    const std::vector<std::string> calls = sdk.calls();
    const auto off = std::find(calls.begin(), calls.end(), "SetZORVEXParam 16 0");
    ASSERT_NE(off, calls.end());  // cooler off, then cancel and close
    EXPECT_EQ(*(off + 1), "CancelZORVEXExposingAndReadout");
    EXPECT_EQ(*(off + 2), "CloseZORVEX ZRVK23C-1");
    EXPECT_EQ(*(off + 3), "OpenZORVEX ZRVG3-2");
    EXPECT_EQ(gainRange, "  0  - 1000");
    EXPECT_EQ(run.widgets.intOf("spinBoxGain", "maximum"), 1000);
    EXPECT_EQ(run.widgets["comboBoxCamera"].currentIndex, 0);
    EXPECT_FALSE(sdk.isOpen(0));
    EXPECT_FALSE(sdk.isOpen(1));
}

// The guider slot's dialog looks at the camera the imager slot has linked:
// the library answers the open with the imager's handle, and the dialog
// must not close it. The camera closes when the last object holding it lets
// go.
TEST_F(Dialog, AnotherSlotsDialogLeavesTheLinkedCameraOpen) {
    link(fullCamera("ZRVK23C-0A1B"));
    test::HostRecord guiderRecord;
    test::FakeServices guiderServices(guiderRecord);
    std::unique_ptr<x2::X2Camera> guider = makeObject(guiderServices, 1);
    auto& run = guiderServices.facade->addDialog();
    run.pressOK = false;
    ASSERT_EQ(guider->execModalSettingsDialog(), 0);
    EXPECT_EQ(run.widgets.intOf("spinBoxGain", "maximum"), 400) << "the dialog asked the camera";
    EXPECT_EQ(sdk.count("CloseZORVEX"), 0u);
    EXPECT_TRUE(sdk.isOpen(0));

    // Both slots linked to the one camera: the first to let go leaves it open.
    record.settings["ZRVK23C-0A1B"]["Selected Device"] = "ZRVK23C-0A1B";
    guiderRecord.settings["ZRVK23C-0A1B"]["Selected Device"] = "ZRVK23C-0A1B";
    guider->LoadAllOptions("ZRVK23C-0A1B");
    ASSERT_EQ(guider->CCEstablishLink(0), 0);
    EXPECT_EQ(guider->CCDisconnect(false), 0);
    EXPECT_TRUE(sdk.isOpen(0));
    EXPECT_EQ(camera->CCDisconnect(false), 0);
    EXPECT_FALSE(sdk.isOpen(0));
}

TEST_F(Dialog, RowsAreAddedThroughTheSecondDialogAndRemoved) {
    sdk.add(fullCamera());
    create();
    auto& run = dialog();
    auto& accepted = dialog();
    accepted.whileRunning = {set("spinBox", "value", 33), set("spinBox_2", "value", 44)};
    auto& cancelled = dialog();
    cancelled.pressOK = false;
    std::vector<std::vector<std::string>> afterAdding;
    run.whileRunning = {
        test::FakeDialogService::fire("on_pushButton_3_clicked"),
        test::FakeDialogService::fire("on_pushButton_3_clicked"),
        [&afterAdding](test::FakeExchange& w, x2::X2GUIEventInterface&) {
            afterAdding = w["tableWidget"].rows;
            w["tableWidget"].currentRow = -1;
        },
        test::FakeDialogService::fire("on_pushButton_4_clicked"),
        [](test::FakeExchange& w, x2::X2GUIEventInterface&) {
            EXPECT_EQ(w["tableWidget"].rows.size(), 1u);  // no current row: nothing removed
            w["tableWidget"].currentRow = 0;
        },
        test::FakeDialogService::fire("on_pushButton_4_clicked"),
        test::FakeDialogService::fire("on_pushButton_4"),
    };
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(afterAdding, (std::vector<std::vector<std::string>>{{"33", "44"}}));
    EXPECT_TRUE(run.widgets["tableWidget"].rows.empty());
    EXPECT_EQ(accepted.loadedFile, "x2addpixel.ui");
    EXPECT_EQ(accepted.loadedKind, 3);
    EXPECT_EQ(accepted.widgets.intOf("spinBox", "value"), 33);
    EXPECT_EQ(cancelled.widgets.intOf("spinBox", "value"), 10);  // what the adapter proposed
    EXPECT_EQ(cancelled.widgets.intOf("spinBox_2", "value"), 20);
    expectAllReleased();
}

TEST_F(Dialog, ServiceFailuresAnswerTheirCodeAndReleaseWhatWasObtained) {
    const struct {
        const char* name;
        test::ServiceAnswer answer;
        int loadResult, execResult;
        bool withExchange;
        int result, requests, releases;
    } cases[] = {
        {"no service", test::ServiceAnswer::None, 0, 0, true, x2::ERR_NOUI, 2, 0},
        {"service on the second request", test::ServiceAnswer::NoneThenService, 0, 0, true, 0, 2, 1},
        {"no exchange object", test::ServiceAnswer::Service, 0, 0, false, x2::ERR_NOUI, 1, 1},
        {"layout not loaded", test::ServiceAnswer::Service, 7, 0, true, 7, 1, 1},
        {"dialog not run", test::ServiceAnswer::Service, 0, 9, true, 9, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        record.settingWrites.clear();
        sdk.add(fullCamera());
        create();
        services->facade->answer = c.answer;
        auto& run = dialog();
        run.loadResult = c.loadResult;
        run.execResult = c.execResult;
        run.withExchange = c.withExchange;
        EXPECT_EQ(camera->execModalSettingsDialog(), c.result);
        EXPECT_EQ(services->facade->requests, c.requests);
        EXPECT_EQ(services->facade->releases, c.releases);
        expectAllReleased();
        EXPECT_EQ(record.settingWrites.empty(), c.result != 0);
        // The pixel dialog obtains its service the same way.
        int x = 1, y = 2;
        bool ok = true;
        auto& pixel = dialog();
        pixel.loadResult = c.loadResult;
        pixel.execResult = c.execResult;
        pixel.withExchange = c.withExchange;
        services->facade->answer = c.answer == test::ServiceAnswer::None ? c.answer : test::ServiceAnswer::Service;
        EXPECT_EQ(camera->doAddPixelDialogExample(x, y, ok), c.result);
        EXPECT_FALSE(ok && c.result != 0);
        expectAllReleased();
    }
    camera.reset();
    test::resetPluginProcessState();
    create({true, true, false});
    EXPECT_EQ(camera->execModalSettingsDialog(), x2::ERR_NOUI);
}

TEST_F(Dialog, OtherEventsDoNothing) {
    sdk.add(fullCamera());
    create();
    test::FakeExchange widgets;
    const std::string longName = "on_timer" + std::string(2000, 'x');
    for (const char* event : {"", "on_time", "on_timer ", "ON_TIMER", longName.c_str()}) {
        camera->uiEvent(&widgets, event);
    }
    camera->uiEvent(nullptr, "on_timer");
    camera->uiEvent(&widgets, nullptr);
    EXPECT_TRUE(widgets.widgets.empty());
    EXPECT_EQ(services->facade->requests, 0);
}

TEST_F(Dialog, EveryOpeningRescans) {
    create();
    auto& empty = dialog();
    empty.whileRunning = {kTimer};
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(empty.widgets["comboBoxCamera"].items, std::vector<std::string>{"No ZRV Devices Detected!"});
    EXPECT_FALSE(empty.widgets["spinBoxGain"].enabled);
    EXPECT_FALSE(empty.widgets["checkBoxRotate"].enabled);
    EXPECT_EQ(sdk.scanCalls, 2);  // construction, then the dialog
    sdk.add(fullCamera("ZRVK23C-7"));
    auto& found = dialog();
    found.pressOK = false;
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);
    EXPECT_EQ(sdk.scanCalls, 3);
    EXPECT_EQ(found.widgets["comboBoxCamera"].items, std::vector<std::string>{"ZRVK23C-7"});
    EXPECT_EQ(sdk.initResourceCalls, 1);
}

}  // namespace
}  // namespace x2test

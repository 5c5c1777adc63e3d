// Linking the chosen camera and disconnecting it.
#include <functional>

#include "X2Fixture.h"

namespace x2test {
namespace {

using Link = X2Test;

TEST_F(Link, SendsTheStepsInOrder) {
    FakeCamera fake = fullCamera("ZRVK23C-0A1B");
    sdk.add(fake);
    create();
    record.settings["ZRVK23C-0A1B"] = {
        {"Selected Device", "ZRVK23C-0A1B"}, {"Gain", "150"}, {"Offset", "30"}, {"Read Mode", "2"}};
    camera->LoadAllOptions("ZRVK23C-0A1B");
    sdk.clearCalls();
    ASSERT_EQ(camera->CCEstablishLink(0), 0);
    EXPECT_EQ(sdk.calls(), (std::vector<std::string>{
                               "OpenZORVEX ZRVK23C-0A1B",
                               "SetZORVEXReadMode 2",
                               "SetZORVEXStreamMode 0",
                               "InitZORVEX",
                               "IsZORVEXControlAvailable 35",
                               "SetZORVEXBitsMode 16",
                               "IsZORVEXControlAvailable 20",
                               "GetZORVEXChipInfo",
                               "IsZORVEXControlAvailable 18",
                               "IsZORVEXControlAvailable 9",
                               "IsZORVEXControlAvailable 22",
                               "IsZORVEXControlAvailable 23",
                               "IsZORVEXControlAvailable 24",
                               "SetZORVEXParam 6 150",
                               "SetZORVEXParam 7 30",
                           }));
    EXPECT_TRUE(camera->linkedFlag());
    EXPECT_TRUE(sdk.logged("READMODE|2"));
    EXPECT_TRUE(sdk.logged("This is a color camera. "));
    double width = 0, height = 0;
    EXPECT_EQ(camera->PixelSize1x1InMicrons(0, 0, width, height), 0);
    EXPECT_EQ(width, 3.76);
    EXPECT_EQ(height, 2.9);
}

TEST_F(Link, MonoCameraWithoutSixteenBitsIsSetToEight) {
    FakeCamera fake = fullCamera();
    fake.controls.erase(CAM_BITS16);
    fake.bayer = 0xFFFFFFFFu;
    link(fake);
    camera.reset();
    sdk.reset();
    test::resetPluginProcessState();
    fake.bayer = 5;
    sdk.add(fake);
    create();
    choose(fake.id);
    sdk.clearCalls();
    ASSERT_EQ(camera->CCEstablishLink(0), 0);
    EXPECT_EQ(sdk.count("SetZORVEXBitsMode 8"), 1u);
    EXPECT_TRUE(sdk.logged("Set bits mode 8. "));
    EXPECT_TRUE(sdk.logged("This is a mono camera. "));
}

TEST_F(Link, FailuresAnswerTheirHostCodeAndLeaveNoCameraOpen) {
    const struct {
        const char* name;
        std::function<void(FakeCamera&)> script;
        int result;
        bool opened;  // the camera was opened (and must be closed again)
    } cases[] = {
        {"open refused", [](FakeCamera& c) { c.opens = false; }, x2::ERR_OPENFAILED, false},
        {"stream mode refused", [](FakeCamera& c) { c.streamModeResult = 0xFFFFFFFFu; }, x2::ERR_OPENFAILED, true},
        {"initialisation failed", [](FakeCamera& c) { c.initResult = 0xFFFFFFFFu; }, x2::ERR_OPENFAILED, true},
        {"no frame length", [](FakeCamera& c) { c.memLength = 0; }, x2::ERR_OPENFAILED, true},
        {"read mode refused", [](FakeCamera& c) { c.readModeResult = 0xFFFF; }, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera();
        c.script(fake);
        sdk.add(fake);
        create();
        choose(fake.id);
        EXPECT_EQ(camera->CCEstablishLink(0), c.result);
        EXPECT_EQ(camera->linkedFlag(), c.result == 0);
        EXPECT_EQ(sdk.isOpen(0), c.result == 0);
        EXPECT_EQ(sdk.count("CloseZORVEX"), c.opened && c.result != 0 ? 1u : 0u);
        // Nothing afterwards reaches the camera through a stale handle.
        if (c.result != 0) {
            sdk.clearCalls();
            EXPECT_EQ(expose(1.0, 0, 0, 64, 48), x2::ERR_NOLINK);
            EXPECT_EQ(camera->CCDisconnect(true), 0);
            EXPECT_TRUE(sdk.calls().empty());
        }
    }
}

TEST_F(Link, NeedsAChosenAndListedCamera) {
    create();
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_NOCAMERASELECTED);  // nothing chosen yet
    choose("ZRVK23C-0A1B");
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_NOLINK);  // the scan found no camera
    EXPECT_TRUE(sdk.logged("X2Camera::CCEstablishLink() No cameras detected! "));
    record.settings["x"]["Selected Device"] = "None";
    camera->LoadAllOptions("x");
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_NOCAMERASELECTED);
    EXPECT_TRUE(sdk.logged("X2Camera::CCEstablishLink() m_SelectedCamera[0] : None camera selected. "));
}

// The selection is read back from its own section: a camera whose section
// was never saved reads back "None", which no camera answers to.
TEST_F(Link, SelectionWithoutItsSectionOpensNone) {
    sdk.add(fullCamera("ZRVK23C-0A1B"));
    create();
    record.settings["elsewhere"]["Selected Device"] = "ZRVK23C-0A1B";
    camera->LoadAllOptions("elsewhere");
    sdk.clearCalls();
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_OPENFAILED);
    EXPECT_EQ(sdk.calls(), std::vector<std::string>{"OpenZORVEX None"});
    EXPECT_TRUE(sdk.logged("33333X2Camera::CCEstablishLink() OpenZORVEX(None) error! "));
}

TEST_F(Link, WithoutSettingsStoreTheChosenCameraReadsBackAsNone) {
    sdk.add(fullCamera("ZRVK23C-0A1B"));
    create({true, false, true});
    auto& dialog = services->facade->addDialog();
    ASSERT_EQ(camera->execModalSettingsDialog(), 0);  // OK on the listed camera
    sdk.clearCalls();
    EXPECT_EQ(camera->CCEstablishLink(0), x2::ERR_OPENFAILED);
    EXPECT_EQ(sdk.calls(), std::vector<std::string>{"OpenZORVEX None"});
    EXPECT_EQ(dialog.widgets.intOf("spinBoxGain", "value"), 10);  // the defaults
}

TEST_F(Link, BinTableHoldsTheModesTheCameraOffers) {
    const struct {
        std::set<uint32_t> modes;
        std::vector<int> bins;
    } cases[] = {
        {{}, {1}},
        {{CAM_BIN2X2MODE}, {1, 2}},
        {{CAM_BIN2X2MODE, CAM_BIN4X4MODE}, {1, 2, 4}},
        {{CAM_BIN2X2MODE, CAM_BIN3X3MODE, CAM_BIN4X4MODE}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bins.size());
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera();
        fake.width = 101;
        fake.height = 77;
        for (uint32_t mode : {CAM_BIN2X2MODE, CAM_BIN3X3MODE, CAM_BIN4X4MODE}) {
            if (c.modes.count(mode) == 0) fake.controls.erase(mode);
        }
        link(fake);
        int count = -1;
        camera->CCGetNumBins(0, 0, count);
        ASSERT_EQ(count, int(c.bins.size()));
        for (int i = 0; i < count; ++i) {
            int x = 0, y = 0, width = 0, height = 0;
            camera->CCGetBinSizeFromIndex(0, 0, i, x, y);
            EXPECT_EQ(x, c.bins[size_t(i)]);
            EXPECT_EQ(y, c.bins[size_t(i)]);
            camera->CCGetChipSize(0, 0, x, x, false, width, height);
            EXPECT_EQ(width, 101 / x);
            EXPECT_EQ(height, 77 / x);
        }
        int x = -1, y = -1;
        camera->CCGetBinSizeFromIndex(0, 0, count, x, y);
        EXPECT_EQ(x, 0);
        camera->CCGetBinSizeFromIndex(0, 0, -1, x, y);
        EXPECT_EQ(y, 0);
        // A factor the camera does not offer falls back to bin 1.
        int width = 0, height = 0;
        camera->CCGetChipSize(0, 0, 3, 3, false, width, height);
        EXPECT_EQ(width, c.modes.count(CAM_BIN3X3MODE) ? 33 : 101);
    }
}

TEST_F(Link, RotationNeedsARotatingModelAndTheSetting) {
    const struct {
        const char* id;
        const char* rotate;
        bool rotated;
    } cases[] = {
        {"ZRVK24-01", "1", true},         {"ZRVK24-01", "0", false},       {"ZRVK64-0F", "1", true},
        {"ZRVK76C-22", "1", true},        {"ZRVK76PROC-2", "1", true},     {"xZRVK64", "1", true},
        {"ZRVK23C-0A1B", "1", false},     {"ZRVK2", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " rotate " + c.rotate);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera(c.id);
        fake.width = 2816;
        fake.height = 3940;
        sdk.add(fake);
        create();
        record.settings[c.id] = {{"Selected Device", c.id}, {"Rotate", c.rotate}};
        camera->LoadAllOptions(c.id);
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
        int width = 0, height = 0;
        camera->CCGetChipSize(0, 0, 1, 1, false, width, height);
        EXPECT_EQ(width, c.rotated ? 3940 : 2816);
        EXPECT_EQ(height, c.rotated ? 2816 : 3940);
    }
}

TEST_F(Link, DisconnectSwitchesTheCoolerOffOnlyWhenAskedAndPresent) {
    const struct {
        bool cooler;
        bool coolerOff;
        bool sent;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cooler " << c.cooler << " off " << c.coolerOff);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        FakeCamera fake = fullCamera();
        if (!c.cooler) fake.controls.erase(CONTROL_COOLER);
        link(fake);
        EXPECT_EQ(camera->CCDisconnect(c.coolerOff), 0);
        std::vector<std::string> expected{"CancelZORVEXExposingAndReadout", "CloseZORVEX " + fake.id};
        if (c.sent) expected.insert(expected.begin(), "SetZORVEXParam 16 0");
        EXPECT_EQ(sdk.calls(), expected);
        EXPECT_FALSE(camera->linkedFlag());
        EXPECT_TRUE(sdk.logged("X2Camera::CCDisconnect() start... "));
        EXPECT_TRUE(sdk.logged(" CCDisconnect  BEGIN "));
        EXPECT_TRUE(sdk.logged("X2Camera::CCDisconnect() end... "));
        // Unlinked, it only lets go of the buffer.
        sdk.clearCalls();
        EXPECT_EQ(camera->CCDisconnect(true), 0);
        EXPECT_TRUE(sdk.calls().empty());
    }
}

TEST_F(Link, EveryLinkTakesTheCoolerFlagFromTheCamera) {
    FakeCamera cooled = fullCamera("ZRVK23C-1");
    FakeCamera plain = fullCamera("ZRVG3-2");
    plain.controls.erase(CONTROL_COOLER);
    sdk.add(plain);
    link(cooled);
    EXPECT_EQ(camera->CCRegulateTemp(true, -5), 0);
    ASSERT_EQ(camera->CCDisconnect(false), 0);
    choose("ZRVG3-2");
    ASSERT_EQ(camera->CCEstablishLink(0), 0);
    sdk.clearCalls();
    EXPECT_EQ(camera->CCRegulateTemp(true, -5), x2::ERR_NOTAVAILABLE);
    double setPoint = 0;
    EXPECT_EQ(camera->CCGetRecommendedSetpoint(setPoint), x2::ERR_NOTAVAILABLE);
    EXPECT_EQ(camera->CCDisconnect(true), 0);
    EXPECT_EQ(sdk.count("SetZORVEXParam"), 0u);
}

}  // namespace
}  // namespace x2test

// Entry points, the interfaces offered to the host, construction and
// destruction of the camera object.
#include <cstring>

#include "X2Fixture.h"

namespace x2test {
namespace {

using Entry = X2Test;

TEST_F(Entry, NamesThePlugIn) {
    test::FakeHostString name;
    EXPECT_EQ(x2::pluginName(&name), 0);
    EXPECT_EQ(name.value, "ZORVEXX2Plugin");
    EXPECT_EQ(x2::pluginName(nullptr), 0);
}

TEST_F(Entry, FactoryHandsOverTheCameraAsItsPrimaryView) {
    create({}, 0);
    EXPECT_EQ(camera->deviceKind(), 3);
    test::FakeHostString name;
    // Slot order of the primary view: a call through the host's declaration
    // reaches the operation of that name.
    x2::CameraDriverInterface& primary = *camera;
    EXPECT_EQ(primary.constantSix(), 6);
    EXPECT_EQ(primary.constantSixLast(), 6);
    EXPECT_EQ(primary.CCSettings(0, 0), x2::ERR_NOTAVAILABLE);
    EXPECT_EQ(primary.driverInfoVersion(), 20.0626);
    // Without somewhere to put the object, none is made.
    EXPECT_EQ(x2::pluginFactory(FakeSdk::api(), "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
              0);
}

TEST_F(Entry, DisplayNameFollowsTheHostSlot) {
    // The name shows in the dialog's title.
    for (int instance : {0, 1, 7}) {
        SCOPED_TRACE(instance);
        camera.reset();
        create({}, instance);
        auto& dialog = services->facade->addDialog();
        dialog.whileRunning = {test::FakeDialogService::fire("on_timer")};
        dialog.pressOK = false;
        ASSERT_EQ(camera->execModalSettingsDialog(), 0);
        EXPECT_EQ(dialog.widgets["label_3"].text,
                  std::string("Setting - ") + (instance == 0 ? "CCD/CMOS Imager" : "Guide Camera"));
        EXPECT_EQ(dialog.loadedInstance, -1);  // the slot is not passed on
    }
}

TEST_F(Entry, QueryAbstractionOffersTheEightInterfacesByWholeId) {
    create();
    x2::X2Camera* object = camera.get();
    const std::string prefix = X2_INTERFACE_ID_PREFIX;
    const struct {
        std::string id;
        void* view;  // null: not offered
    } cases[] = {
        {prefix + ".TheSkyX.ModalSettingsDialogInterface/1.0", static_cast<x2::ModalSettingsDialogInterface*>(object)},
        {prefix + ".TheSkyX.X2GUIEventInterface/1.0", static_cast<x2::X2GUIEventInterface*>(object)},
        {prefix + ".TheSkyX.SubframeInterface/1.0", static_cast<x2::SubframeInterface*>(object)},
        {prefix + ".TheSkyX.NoShutterInterface/1.0", static_cast<x2::NoShutterInterface*>(object)},
        {prefix + ".TheSkyX.PixelSizeInterface/1.0", static_cast<x2::PixelSizeInterface*>(object)},
        {prefix + ".TheSkyX.FilterWheelMoveToInterface/1.0", static_cast<x2::FilterWheelMoveToInterface*>(object)},
        {prefix + ".TheSkyX.ExtendedCameraInterface/1.0", static_cast<x2::ExtendedCameraInterface*>(object)},
        {prefix + ".TheSkyX.AddFITSKeyInterface/1.0", static_cast<x2::AddFITSKeyInterface*>(object)},
        {prefix + ".TheSkyX.SubframeInterface", nullptr},
        {prefix + ".TheSkyX.subframeInterface/1.0", nullptr},
        {prefix + ".TheSkyX.SubframeInterface/1.0 ", nullptr},
        {".TheSkyX.SubframeInterface/1.0", nullptr},
        {prefix + ".TheSkyX.CameraDriverInterface/1.0", nullptr},
        {prefix + ".TheSkyX.HardwareInfoInterface/1.0", nullptr},
        {prefix + ".TheSkyX.DriverInfoInterface/1.0", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        void* view = &record;  // a near miss must leave it alone
        EXPECT_EQ(camera->queryAbstraction(c.id.c_str(), &view), 0);
        EXPECT_EQ(view, c.view != nullptr ? c.view : static_cast<void*>(&record));
    }
    EXPECT_EQ(camera->queryAbstraction(nullptr, nullptr), 0);
    // A view reached this way calls into the same object.
    void* view = nullptr;
    camera->queryAbstraction(x2::NO_SHUTTER_ID, &view);
    bool noShutter = true;
    EXPECT_EQ(static_cast<x2::NoShutterInterface*>(view)->hasNoShutter(0, 0, noShutter), 0);
    EXPECT_FALSE(noShutter);
}

TEST_F(Entry, DestructionDeletesTheServicesInOrder) {
    create();
    camera.reset();
    EXPECT_EQ(record.deleted, (std::vector<std::string>{"SerX", "Facade", "Sleeper", "BasicIniUtil", "Logger",
                                                        "Mutex", "TickCount"}));
    EXPECT_TRUE(sdk.logged("X2Camera  delete GetSleeper() called... "));
    EXPECT_TRUE(sdk.logged("X2Camera::~X2Camera() end... "));
}

TEST_F(Entry, DestructionClosesALinkedCameraWithoutCancelOrCooler) {
    link();
    camera.reset();
    EXPECT_EQ(sdk.calls(), std::vector<std::string>{"CloseZORVEX ZRVK23C-0A1B"});
    EXPECT_FALSE(sdk.isOpen(0));
}

TEST_F(Entry, TwoObjectsStartTheLibraryOnceAndRescanOnlyWhenNothingWasFound) {
    sdk.add(fullCamera("ZRVA-1"));
    create();
    EXPECT_EQ(sdk.initResourceCalls, 1);
    EXPECT_EQ(sdk.scanCalls, 1);
    EXPECT_EQ(x2::g_CameraCount.load(), 1);
    EXPECT_STREQ(x2::g_CameraIds[0], "ZRVA-1");
    test::HostRecord second;
    test::FakeServices more(second);
    int guide = 1;
    void* made = nullptr;
    x2::pluginFactory(FakeSdk::api(), "", &guide, more.serial, more.facade, more.sleeper, more.settings, more.logger,
                      more.mutex, more.ticks, &made);
    std::unique_ptr<x2::X2Camera> guider(static_cast<x2::X2Camera*>(static_cast<x2::CameraDriverInterface*>(made)));
    EXPECT_EQ(sdk.initResourceCalls, 1);
    EXPECT_EQ(sdk.scanCalls, 1);

    // A first scan that found nothing is repeated by the next object.
    guider.reset();
    camera.reset();
    test::resetPluginProcessState();
    sdk.reset();
    create();
    EXPECT_EQ(sdk.scanCalls, 1);
    EXPECT_EQ(x2::g_CameraCount.load(), 0);
    sdk.add(fullCamera("ZRVA-2"));
    test::HostRecord third;
    test::FakeServices others(third);
    x2::pluginFactory(FakeSdk::api(), "", &guide, others.serial, others.facade, others.sleeper, others.settings,
                      others.logger, others.mutex, others.ticks, &made);
    guider.reset(static_cast<x2::X2Camera*>(static_cast<x2::CameraDriverInterface*>(made)));
    EXPECT_EQ(sdk.initResourceCalls, 1);
    EXPECT_EQ(sdk.scanCalls, 2);
    EXPECT_STREQ(x2::g_CameraIds[0], "ZRVA-2");
    guider.reset();  // its services record into `third`
}

TEST_F(Entry, CameraIdIsKeptUnderTheMutex) {
    create();
    EXPECT_EQ(camera->currentCameraId(), 10000);
    EXPECT_EQ(camera->setCameraId(42), 0);
    EXPECT_EQ(camera->currentCameraId(), 42);
    EXPECT_EQ(record.locks.load(), 4);  // construction, then the three calls
    EXPECT_EQ(record.unlocks.load(), 4);
}

}  // namespace
}  // namespace x2test

// A camera object made through the plug-in factory over the scripted API
// and a set of fake host services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeSdk.h"
#include "tests/support/FakeDialog.h"
#include "tests/support/FakeHost.h"
#include "tests/support/PluginProcess.h"
#include "x2plugin/X2Camera.h"
#include "x2plugin/ProcessState.h"
#include "x2plugin/X2Plugin.h"
#include "x2plugin/host/HostCodes.h"

namespace x2test {

// A colour camera with gain, offset, speed, traffic, cooler, guide port,
// filter wheel and all three bin modes.
inline FakeCamera fullCamera(const std::string& id = "ZRVK23C-0A1B") {
    FakeCamera camera;
    camera.id = id;
    camera.controls = {CONTROL_GAIN,    CONTROL_OFFSET,      CONTROL_SPEED,   CONTROL_USBTRAFFIC,
                       CONTROL_COOLER,  CONTROL_ST4PORT,     CAM_BIN2X2MODE,  CAM_BIN3X3MODE,
                       CAM_BIN4X4MODE,  CAM_BITS16,          CONTROL_CFWSLOTSNUM};
    camera.bayer = 4;
    camera.ranges[CONTROL_GAIN] = {0, 400, 1};
    camera.ranges[CONTROL_OFFSET] = {0, 255, 1};
    camera.values[CONTROL_CFWSLOTSNUM] = 7;
    return camera;
}

class X2Test : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetPluginProcessState();
        FakeSdk::instance().reset();
    }
    void TearDown() override {
        camera.reset();
        test::resetPluginProcessState();
    }

    // Drops the camera object and starts the process and the scripted
    // library afresh, for the next case of a table.
    void startOver() {
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
    }

    // Makes the camera object for the host slot `instance`.
    void create(test::HostOptions options = {}, int instance = 0) {
        services = std::make_unique<test::FakeServices>(record, options);
        camera = makeObject(*services, instance);
    }

    // A camera object of its own on `slotServices`, beside `camera` (the
    // host's other slot in the same process).
    static std::unique_ptr<x2::X2Camera> makeObject(test::FakeServices& slotServices, int instance) {
        void* made = reinterpret_cast<void*>(1);
        x2::pluginFactory(FakeSdk::api(), "selection", &instance, slotServices.serial, slotServices.facade,
                          slotServices.sleeper, slotServices.settings, slotServices.logger, slotServices.mutex,
                          slotServices.ticks, &made);
        EXPECT_NE(made, nullptr);
        return std::unique_ptr<x2::X2Camera>(static_cast<x2::X2Camera*>(static_cast<x2::CameraDriverInterface*>(made)));
    }

    // Chooses the camera as the settings dialog leaves it chosen: its section
    // names it, and the settings are loaded from there.
    void choose(const std::string& id) {
        record.settings[id]["Selected Device"] = id;
        camera->LoadAllOptions(id.c_str());
    }

    // Plugs the camera, makes the object and links it.
    void link(FakeCamera fake = fullCamera(), test::HostOptions options = {}) {
        const std::string id = fake.id;
        sdk.add(std::move(fake));
        create(options);
        choose(id);
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
        sdk.clearCalls();
    }

    // Sets the sub-frame (binned pixels) and starts an exposure.
    int expose(double seconds, int left, int top, int width, int height, int type = 1) {
        camera->CCSetBinnedSubFrame3(0, 0, left, top, width, height);
        return camera->CCStartExposure(0, 0, seconds, type, 0, false);
    }

    FakeSdk& sdk = FakeSdk::instance();
    test::HostRecord record;
    std::unique_ptr<test::FakeServices> services;
    std::unique_ptr<x2::X2Camera> camera;
};

}  // namespace x2test

// The filter wheel as the host moves it, on every simulated camera with a
// wheel, through the library's own exports: the host's position n (from 0)
// brings the wheel to its n-th slot, whichever character that camera's wheel
// names the slot by. The slot is read from the simulated wheel itself.
// The library's exports are named with "::": the scripted API of this
// program's other sources has functions of the same names.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "X2Fixture.h"
#include "platform/Clock.h"
#include "sdk/LibraryThreads.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/WinUsbDevice.h"
#include "sim/ccd/CcdCamera.h"
#include "sim/ccd/OldCcdCamera.h"
#include "sim/usb2/Usb2Camera.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/support/Wait.h"
#include "zorvex.h"

namespace x2test {
namespace {

// The library's clock and the host's sleeper run this much faster.
constexpr double WHEEL_TIME_SCALE = 20;

template <class Camera>
std::optional<int> slotOf(sim::UsbFunction& function) {
    auto* camera = dynamic_cast<Camera*>(&function);
    if (camera == nullptr) return std::nullopt;
    return camera->wheelMoving() ? 0 : camera->wheelPosition() - '0';
}

// The simulated wheel's slot, 1 the first; 0 while it moves, -1 for a camera
// of a kind that carries none.
int simulatedSlot(sim::SimDevice& device) {
    sim::UsbFunction* function = nullptr;
    if (auto* cyUsb = dynamic_cast<sim::CyUsbDriver*>(&device)) function = &cyUsb->function();
    if (auto* winUsb = dynamic_cast<sim::WinUsbDevice*>(&device)) function = &winUsb->function();
    if (function == nullptr) return -1;
    for (auto slot : {slotOf<sim::Usb3Camera>(*function), slotOf<sim::Usb2Camera>(*function),
                      slotOf<sim::CcdCamera>(*function), slotOf<sim::OldCcdCamera>(*function)}) {
        if (slot) return *slot;
    }
    return -1;
}

class WheelSlots : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        platform::clock::setScale(WHEEL_TIME_SCALE);
        device = sim::plugCamera(GetParam(), "0A1B2C");
        ASSERT_NE(device, nullptr) << "no simulated camera of type " << GetParam();
        test::HostOptions options;
        options.sleeperTimeScale = WHEEL_TIME_SCALE;
        services = std::make_unique<test::FakeServices>(record, options);
        int instance = 0;
        void* made = nullptr;
        x2::pluginFactory(x2::librarySdk(), "selection", &instance, services->serial, services->facade,
                          services->sleeper, services->settings, services->logger, services->mutex, services->ticks,
                          &made);
        camera.reset(static_cast<x2::X2Camera*>(static_cast<x2::CameraDriverInterface*>(made)));
        ASSERT_NE(camera, nullptr);
        char id[ZORVEX_ID_LENGTH] = {};
        ASSERT_EQ(::GetZORVEXId(0, id), 0u);
        record.settings[id]["Selected Device"] = id;
        camera->LoadAllOptions(id);
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
    }

    // The camera closed and the library's threads ended before the
    // simulated camera goes.
    void TearDown() override {
        platform::clock::setScale(1);
        camera.reset();
        ::ReleaseZORVEXResource();
        ::ZORVEXQuit();
        EXPECT_TRUE(test::waitFor([] { return LibraryThreadsRunning() == 0; }, 60000));
        sim::SimBus::instance().unplugAll();
        device.reset();
    }

    // Every position the host is offered, ending where the wheel began.
    void expectEachPositionReachesItsSlot() {
        int count = 0;
        ASSERT_EQ(camera->filterCount(count), 0);
        ASSERT_GT(count, 1) << "the host is offered no positions";
        for (int step = 1; step <= count; ++step) {
            const int position = step % count;
            SCOPED_TRACE(position);
            EXPECT_EQ(camera->startFilterWheelMoveTo(position), 0);
            EXPECT_EQ(simulatedSlot(*device), position + 1);
        }
    }

    test::HostRecord record;
    std::unique_ptr<test::FakeServices> services;
    std::unique_ptr<x2::X2Camera> camera;
    std::shared_ptr<sim::SimDevice> device;
};

TEST_P(WheelSlots, EachPositionReachesTheSlotItNames) { expectEachPositionReachesItsSlot(); }

// The older CCD cameras (on their own drivers and on CyUSB), the streamed
// CCD cameras, the small cooled USB2 camera and the cooled USB3 cameras.
INSTANTIATE_TEST_SUITE_P(Types, WheelSlots,
                         ::testing::Values(892, 894, 895, 896, 897, 905, 16, 70, 898, 890, 899, 900, 901, 902, 903,
                                           906, 907, 916, 930, 3013, 4004, 4005, 4010, 4011, 4023, 4028, 4029, 4038,
                                           4039, 4049),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

// The cameras whose link allocates a frame buffer of tens to hundreds of
// MiB.
class WheelSlotsLargeSensor : public WheelSlots {};

TEST_P(WheelSlotsLargeSensor, EachPositionReachesTheSlotItNames) { expectEachPositionReachesItsSlot(); }

INSTANTIATE_TEST_SUITE_P(Types, WheelSlotsLargeSensor,
                         ::testing::Values(4044, 4045, 4057, 4062, 4063, 4066, 4067, 4069, 4070, 4071, 4072, 4078,
                                           4079),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace x2test

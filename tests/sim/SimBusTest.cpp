#include "sim/bus/SimBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include "platform/Clock.h"
#include "SimTestUtil.h"

namespace {

using simtest::listPaths;
using simtest::openPath;
using simtest::testGuid;
using namespace std::chrono_literals;

class CountingDevice : public sim::SimDevice {
public:
    using SimDevice::SimDevice;
    std::atomic<int> unplugs{0};

protected:
    void onUnplug() override { ++unplugs; }
};

class SimBusTest : public simtest::BusTest {};

TEST_F(SimBusTest, PluggedDevicesAreListedInPlugOrderAndOpen) {
    sim::SimBus& bus = sim::SimBus::instance();
    auto a = std::make_shared<CountingDevice>("A");
    auto b = std::make_shared<CountingDevice>("B");
    auto other = std::make_shared<CountingDevice>("C");
    std::string pathA = bus.plug(testGuid(1), a);
    std::string pathOther = bus.plug(testGuid(2), other);
    std::string pathB = bus.plug(testGuid(1), b);
    ASSERT_FALSE(pathA.empty());
    EXPECT_EQ(a->path(), pathA);
    EXPECT_TRUE(a->present());
    EXPECT_TRUE(bus.plug(testGuid(1), a).empty());  // already plugged

    EXPECT_EQ(listPaths(testGuid(1)), (std::vector<std::string>{pathA, pathB}));
    EXPECT_EQ(listPaths(testGuid(2)), std::vector<std::string>{pathOther});
    EXPECT_TRUE(listPaths(testGuid(3)).empty());
    ASSERT_EQ(bus.devices().size(), 3u);
    EXPECT_EQ(bus.devices()[1], other);

    HANDLE file = openPath(pathB);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(SimBusTest, UnplugRemovesTheInterfaceOnce) {
    sim::SimBus& bus = sim::SimBus::instance();
    auto a = std::make_shared<CountingDevice>("A");
    auto b = std::make_shared<CountingDevice>("B");
    std::string pathA = bus.plug(testGuid(4), a);
    std::string pathB = bus.plug(testGuid(4), b);
    HANDLE oldHandle = openPath(pathA);
    ASSERT_NE(oldHandle, INVALID_HANDLE_VALUE);

    a->unplug();
    a->unplug();
    EXPECT_FALSE(bus.unplug(a));
    EXPECT_EQ(a->unplugs, 1);
    EXPECT_FALSE(a->present());
    EXPECT_EQ(listPaths(testGuid(4)), std::vector<std::string>{pathB});
    EXPECT_EQ(bus.devices(), std::vector<std::shared_ptr<sim::SimDevice>>{b});
    EXPECT_EQ(openPath(pathA), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(CloseHandle(oldHandle));  // an old handle still closes

    EXPECT_TRUE(bus.unplug(b));
    EXPECT_EQ(b->unplugs, 1);
    EXPECT_TRUE(listPaths(testGuid(4)).empty());
}

TEST_F(SimBusTest, DefaultDispatchRejectsAndLogsTheCode) {
    auto device = std::make_shared<CountingDevice>("A");
    HANDLE file = openPath(sim::SimBus::instance().plug(testGuid(5), device));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint8_t buffer[4] = {};
    DWORD n = 0;
    EXPECT_FALSE(DeviceIoControl(file, 0x220000, buffer, 4, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    std::vector<sim::LogEntry> ioctls = device->log().entries(sim::LogEntry::Kind::Ioctl);
    ASSERT_EQ(ioctls.size(), 1u);
    EXPECT_EQ(ioctls[0].code, 0x220000u);
    CloseHandle(file);
}

TEST_F(SimBusTest, UnpluggedDeviceGoesWithItsLastReferenceEvenFromItsWorker) {
    auto device = std::make_shared<CountingDevice>("A");
    std::weak_ptr<sim::SimDevice> watch = device;
    sim::SimBus::instance().plug(testGuid(6), device);
    std::promise<void> start;
    std::shared_future<void> started = start.get_future().share();
    sim::Worker& worker = device->worker();
    worker.post([held = std::shared_ptr<sim::SimDevice>(device), started]() mutable {
        started.wait();
        held.reset();  // may be the last reference: the device and its worker go here
    });
    device->unplug();
    device.reset();
    start.set_value();
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!watch.expired() && std::chrono::steady_clock::now() < until) platform::clock::sleepMs(1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(SimBusTest, ExitStopsDeviceWorkers) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            auto device = std::make_shared<CountingDevice>("A");
            sim::SimBus::instance().plug(testGuid(7), device);
            auto kept = std::make_shared<CountingDevice>("B");  // unplugged, still referenced
            sim::SimBus::instance().plug(testGuid(7), kept);
            kept->unplug();
            device->worker().postAfterMs(1e9, [] {});
            kept->worker().post([] { platform::clock::sleepMs(1); });
            std::exit(device->unplugs + 3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace

// Auto-detect mode: the first start scans everything and starts the
// hot-plug thread, which reports WinUSB cameras arriving and leaving.
#include <atomic>
#include <thread>

#include "DiscoveryFixture.h"
#include "sdk/CameraUse.h"
#include "sim/bus/WinUsbDevice.h"

namespace discoverytest {
namespace {

// Two hot-plug passes and then some, in platform milliseconds.
constexpr double PASSES = 5000;

class HotPlugTest : public DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        useTestModel({891, 400, 1006, 2001, 4001, PCIE_C603});
        SetZORVEXAutoDetectCamera(true);
    }
    void TearDown() override {
        SetLibraryThreadLauncher(nullptr);
        DiscoveryTest::TearDown();
    }
    static uint32_t recordWithId(const std::string& id) {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) {
            if (cydev[i].qcam.load() != nullptr && id == cydev[i].id) return i;
        }
        return NO_RECORD;
    }
    static bool hasEvent(uint32_t event, const std::string& id) {
        for (const Event& e : Events::of(event)) {
            if (!e.ids.empty() && e.ids[0] == id) return true;
        }
        return false;
    }
};

TEST_F(HotPlugTest, ArrivalsAndRemovalsAreReported) {
    std::shared_ptr<sim::SimDevice> first = sim::plugCamera(891, "");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 1u);
    EXPECT_EQ(idOf(0), "ZRVK15L-C-");
    EXPECT_EQ(Events::of(ZORVEX_EVENT_SCANFINISHED).size(), 1u);
    EXPECT_EQ(LibraryThreadsRunning(), 1 + 2 * MAXDEVICE) << "hot-plug and the records' workers";

    // An arrival: a new record, online, counted, reported with its id.
    sim::plugCamera(400, "");
    ASSERT_TRUE(waitFor([] { return hasEvent(CAMERA_ONLINE, "ZRVK15-C-"); }, LONG_WAIT));
    const Event arrival = Events::of(CAMERA_ONLINE)[0];
    EXPECT_EQ(arrival.handle, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arrival.ptr), 1u);
    const uint32_t index = recordWithId("ZRVK15-C-");
    ASSERT_EQ(index, 1u);
    EXPECT_EQ(arrival.param, reinterpret_cast<uintptr_t>(cydev[index].id));
    EXPECT_EQ(cydev[index].status.load(), CAMERA_ONLINE);
    EXPECT_EQ(cydev[index].bustype.load(), ZORVEX_USBTYPE_WINUSB);
    EXPECT_EQ(numdev.load(), 2u);
    EXPECT_TRUE(log.contains("ZORVEX|ZORVEX|CheckWINUSB|Call InitZORVEXClass #3"));

    // A removal: reported with the handle, then released.
    void* handle = cydev[0].handle.load();
    first->unplug();
    ASSERT_TRUE(waitFor([] { return hasEvent(CAMERA_LOSE, "ZRVK15L-C-"); }, LONG_WAIT));
    const Event removal = Events::of(CAMERA_LOSE)[0];
    EXPECT_EQ(removal.handle, handle);
    EXPECT_EQ(removal.ptr, nullptr);
    ASSERT_TRUE(waitFor([] { return numdev.load() == 1; }, LONG_WAIT));
    EXPECT_FALSE(RecordFilled(cydev[0]));
    EXPECT_EQ(cydev[0].status.load(), CAMERA_LOSE);
    EXPECT_EQ(numdev.load(), 1u);
    EXPECT_EQ(TestModel::alive.load(), 1);

    // Plugged again, it comes back.
    sim::plugCamera(891, "");
    ASSERT_TRUE(waitFor([] { return Events::of(CAMERA_ONLINE).size() == 2; }, LONG_WAIT));
    EXPECT_EQ(numdev.load(), 2u);
}

// Two model codes whose records' ids do not contain the code: they are
// recognised as still present all the same.
TEST_F(HotPlugTest, PluggedCamerasStayWhateverTheirId) {
    sim::plugCamera(1006, "");
    sim::plugCamera(2001, "");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(numdev.load(), 2u);
    EXPECT_EQ(idOf(0), "VISK14E-C-");
    EXPECT_EQ(idOf(1), "ZRVG1-M-");
    platform::clock::sleepMs(PASSES);
    EXPECT_TRUE(Events::of(CAMERA_LOSE).empty());
    EXPECT_TRUE(Events::of(CAMERA_ONLINE).empty());
    EXPECT_EQ(numdev.load(), 2u);
    EXPECT_EQ(TestModel::alive.load(), 2);
}

class HotPlugOpenCamera : public DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        SetZORVEXAutoDetectCamera(true);
    }
};

// The guide camera of its own class, opened: the presence check reads its
// data pipe's policy, which the camera has, and it stays open.
TEST_F(HotPlugOpenCamera, OpenGuideCameraStays) {
    sim::plugCamera(1006, "");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(numdev.load(), 1u);
    char id[ZORVEX_ID_LENGTH] = {};
    ASSERT_EQ(GetZORVEXId(0, id), 0u);
    zorvex_handle* h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::sleepMs(PASSES);
    EXPECT_TRUE(Events::of(CAMERA_LOSE).empty());
    EXPECT_EQ(numdev.load(), 1u);
    EXPECT_NE(GetZORVEXMemLength(h), 0u);
    EXPECT_EQ(CloseZORVEX(h), 0u);
}

// An arrival whose WinUSB start fails leaves nothing behind, and the camera
// is taken at the next pass.
TEST_F(HotPlugTest, FailedArrivalIsCleanedUpAtOnce) {
    ASSERT_EQ(InitZORVEXResource(), 0u);
    std::shared_ptr<sim::SimDevice> device = sim::plugCamera(891, "");
    dynamic_cast<sim::WinUsbDevice&>(*device).failInitialize(ERROR_GEN_FAILURE, 1);
    ASSERT_TRUE(waitFor([&] { return log.contains("CheckWINUSB|WinUSB:WinUsb_Initialize error=31"); }, LONG_WAIT));
    ASSERT_TRUE(waitFor([] { return Events::of(CAMERA_ONLINE).size() == 1; }, LONG_WAIT));
    EXPECT_TRUE(Events::of(CAMERA_LOSE).empty());
    EXPECT_EQ(numdev.load(), 1u);
    EXPECT_EQ(TestModel::alive.load(), 1);
    EXPECT_EQ(idOf(0), "ZRVK15L-C-");
}

TEST_F(HotPlugTest, OnlyTheFirstStartWorks) {
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(InitZORVEXResource(), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|InitZORVEXResource|Already started"));
    EXPECT_EQ(log.count("ZORVEX|ZORVEX|InitZORVEXResource|START"), 1u);
    EXPECT_EQ(LibraryThreadsRunning(), 1 + 2 * MAXDEVICE);

    ZORVEXQuit();
    EXPECT_TRUE(waitFor([] { return LibraryThreadsRunning() == 0; }, LONG_WAIT));
}

// The records' workers start, the hot-plug thread does not.
TEST_F(HotPlugTest, ThreadThatCannotStartFailsTheStart) {
    static std::atomic<uint32_t> allowed{2 * MAXDEVICE};
    SetLibraryThreadLauncher([](std::function<void()> body) {
        if (allowed.fetch_sub(1) == 0) return false;
        std::thread(std::move(body)).detach();
        return true;
    });
    EXPECT_EQ(InitZORVEXResource(), ZORVEX_ERROR);
    EXPECT_EQ(zresource::started.load(), 0);
    SetLibraryThreadLauncher(nullptr);
    EXPECT_EQ(InitZORVEXResource(), 0u);  // tried again in full
    EXPECT_EQ(zresource::started.load(), 1);
    EXPECT_EQ(log.count("ZORVEX|ZORVEX|InitZORVEXResource|START"), 2u);
}

// Later scans look at the PCIe cards and the CyUSB driver again (the
// hot-plug thread looks after the older models) and never add a camera
// twice; release takes only the PCIe cameras.
TEST_F(HotPlugTest, ScanAddsPcieAndCyUsbCamerasReleaseTakesPcieOnly) {
    sim::plugCamera(PCIE_C603, "01");
    sim::plugCamera(4001, "01");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(numdev.load(), 2u);

    sim::plugCamera(4001, "02");
    EXPECT_EQ(ScanZORVEX(), 3u);
    EXPECT_EQ(ScanZORVEX(), 3u);
    EXPECT_EQ(TestModel::alive.load(), 3);

    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 2u);
    EXPECT_FALSE(RecordFilled(cydev[0]));
    EXPECT_EQ(cydev[1].bustype.load(), ZORVEX_USBTYPE_CYUSB);
    EXPECT_EQ(cydev[2].bustype.load(), ZORVEX_USBTYPE_CYUSB);
    EXPECT_EQ(ScanZORVEX(), 3u);  // the PCIe camera is found again
}

// A camera that leaves while a call is inside it: the removal is reported
// at once, but the object goes only when the call has returned. Release
// waits for the call on the library's clock, which runs slower here so that
// the test thread surely ends its call within that wait.
TEST_F(HotPlugTest, RemovalWaitsForCallsInsideTheCamera) {
    platform::clock::setScale(2);
    std::shared_ptr<sim::SimDevice> device = sim::plugCamera(891, "");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    CYDEV& d = cydev[0];
    void* handle = d.handle.load();
    d.isopen = 1;
    d.streammode = 2;
    d.asyncrequest = ZORVEX_EVENT_LIVEFRAME;
    auto use = std::make_unique<CameraUse>(0, handle);
    ASSERT_TRUE(*use);

    device->unplug();
    ASSERT_TRUE(waitFor([] { return Events::of(CAMERA_LOSE).size() == 1; }, LONG_WAIT));
    ASSERT_TRUE(waitFor([] { return CameraRetiring(0); }, LONG_WAIT));
    EXPECT_EQ(TestModel::alive.load(), 1);
    EXPECT_FALSE(CameraUse(0, handle));  // no new call gets in
    EXPECT_EQ(TestModel::disconnects.load(), 1);

    use.reset();
    ASSERT_TRUE(waitFor([&] { return !CameraRetiring(0) && numdev.load() == 0; }, LONG_WAIT));
    EXPECT_FALSE(RecordFilled(d));
    EXPECT_EQ(TestModel::alive.load(), 0);
    EXPECT_EQ(d.asyncrequest.load(), 0);
}

// The process may end while the hot-plug thread runs.
TEST_F(HotPlugTest, ExitWithTheThreadRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sim::plugCamera(891, "");
            InitZORVEXResource();
            platform::clock::sleepMs(PASSES);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace discoverytest

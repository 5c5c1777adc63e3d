// Callbacks, the FPGA channel exports, and the teardown of cameras that are
// still in use.
#include <thread>

#include "DiscoveryFixture.h"
#include "sdk/CameraUse.h"
#include "tests/support/FakeVirtualCam.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"

namespace discoverytest {
namespace {


std::atomic<int> calls{0};
uint32_t counting(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr) {
    ++calls;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)) + event + static_cast<uint32_t>(param) +
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr));
}

TEST(CallbackTest, RegistrationAndMessages) {
    EXPECT_EQ(SendZORVEXMessage(nullptr, 1, 2, nullptr), ZORVEX_ERROR);  // none registered yet

    EXPECT_EQ(SetZORVEXCallBack(counting, 0), 0u);
    EXPECT_EQ(zcallback::mode.load(), 2);  // 0 is taken as synchronous
    EXPECT_FALSE(zcallback::asynchronous());
    EXPECT_EQ(SetZORVEXCallBack(counting, 1), 0u);
    EXPECT_TRUE(zcallback::asynchronous());

    EXPECT_EQ(SetZORVEXCallBack(nullptr, 3), ZORVEX_ERROR);  // refused: the earlier one stays
    EXPECT_EQ(zcallback::mode.load(), 1);
    EXPECT_EQ(SendZORVEXMessage(reinterpret_cast<zorvex_handle*>(0x100), 20, 300, reinterpret_cast<void*>(4)),
              0x100u + 20 + 300 + 4);
    EXPECT_EQ(calls.load(), 1);
}

TEST(CallbackTest, QuitSetsTheFlag) {
    EXPECT_EQ(zcallback::quit.load(), 0);
    ZORVEXQuit();
    EXPECT_EQ(zcallback::quit.load(), 1);
}

class FpgaExportTest : public DiscoveryTest {};

TEST_F(FpgaExportTest, ChannelsOfOneCard) {
    sim::plugCamera(0x6618C603, "01");
    zorvex_fpga_info info{};
    EXPECT_EQ(ZORVEX_fpga_list(&info), 0);
    EXPECT_EQ(info.num_fpgas, 1);
    EXPECT_EQ(info.channels[0], 3);
    EXPECT_EQ(info.vid[0], 0x6618);

    // Nothing open: the driver layer refuses and says so in the debug log,
    // not on the caller's console.
    const uint32_t words[4] = {1, 2, 3, 4};
    EXPECT_EQ(ZORVEX_fpga_send(2, words, 4, 0, 1, 100), 0u);
    EXPECT_TRUE(platform::recorder::consoleLines().empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|FPGA|fpga_send|Invalid fpga_t device handle"));

    EXPECT_EQ(ZORVEX_fpga_open(3), ZORVEX_ERROR);  // no such card
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZORVEX_fpga_open|id= 3 ret= -1"));
    EXPECT_EQ(ZORVEX_fpga_open(0), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZORVEX_fpga_open|id= 0 ret= 0"));
    EXPECT_EQ(ZORVEX_fpga_open(0), 0u);  // the first handle is closed, not dropped
    EXPECT_EQ(ZORVEX_fpga_send(2, words, 4, 0, 1, 100), 4u);
    uint32_t in[4] = {};
    EXPECT_EQ(ZORVEX_fpga_recv(1, in, 4, 10), 0u);  // nothing waiting: the time-out ends it
    ZORVEX_fpga_reset();
    ZORVEX_fpga_close();
    EXPECT_EQ(ZORVEX_fpga_send(2, words, 4, 0, 1, 100), 0u);
    ZORVEX_fpga_close();  // closing twice is harmless
}

// A model whose call into the camera works the record's transfer ring, as a
// cancel does.
class RingModel : public TestModel {
public:
    static std::atomic<int> ringCalls;
    uint32_t GetFPGAVersion(void* handle, uint8_t, uint8_t* out) override {
        UsbStreamReader* reader = cydev[ZORVEX_handle2index(handle)].asyncio.load();
        AbortTransfer(reader);
        QUsbStopReadRawDataSingle(reader);
        out[0] = 1;
        ++ringCalls;
        return 0;
    }
};
std::atomic<int> RingModel::ringCalls{0};

class TeardownTest : public DiscoveryTest {
protected:
    // Record 0 holds an open CyUSB camera whose ring is bound to its device.
    void SetUp() override {
        DiscoveryTest::SetUp();
        RegisterTestModelClass(4001, [] { return new RingModel; });
        sim::plugCamera(4001, "01");
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        CYDEV& d = cydev[0];
        handle = d.handle.load();
        d.isopen = 1;
        d.status = CAMERA_ONLINE;
        d.asyncio = &d.streamreader;
        ASSERT_TRUE(InitTransfer(static_cast<CCyUSBDevice*>(handle)));
    }
    void* handle = nullptr;
};

// Calls keep working the ring while a new start releases the open camera:
// release waits for the call inside, then unbinds the ring before the
// device goes, and later ring calls find nothing to touch.
TEST_F(TeardownTest, RingCallsRacingARelease) {
    std::atomic<bool> stop{false};
    std::thread caller([&] {
        uint8_t version[4];
        while (!stop.load()) GetZORVEXFPGAVersion(static_cast<zorvex_handle*>(handle), 0, version);
    });
    ASSERT_TRUE(waitFor([] { return RingModel::ringCalls.load() >= 20; }, LONG_WAIT));
    ASSERT_EQ(InitZORVEXResource(), 0u);
    stop = true;
    caller.join();

    CYDEV& d = cydev[0];
    EXPECT_EQ(TestModel::alive.load(), 0);
    EXPECT_EQ(TestModel::disconnects.load(), 1);
    EXPECT_EQ(d.streamreader.device.load(), nullptr);
    EXPECT_EQ(d.asyncio.load(), releasedStreamReader());
    uint8_t version[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetZORVEXFPGAVersion(static_cast<zorvex_handle*>(handle), 0, version), 0u);  // no such camera
    EXPECT_EQ(version[0], 9);
    EXPECT_FALSE(QUsbStopReadRawDataSingle(&d.streamreader));
    EXPECT_FALSE(QUsbAbortWait(d.asyncio.load()));
    AbortTransfer(d.asyncio.load());
}

// A call that outlasts release's wait keeps the camera object and its
// device alive; the record itself is freed.
TEST_F(TeardownTest, CallThatDoesNotReturnKeepsTheObjects) {
    CYDEV& d = cydev[0];
    ZRVBASE* camera = d.qcam.load();
    auto use = std::make_unique<CameraUse>(0, handle);
    ASSERT_TRUE(*use);
    d.isopen = 0;
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|camera 0 still in use, its objects are kept"));
    EXPECT_FALSE(RecordFilled(d));
    EXPECT_EQ(TestModel::alive.load(), 1);
    EXPECT_EQ(d.streamreader.device.load(), nullptr);

    use.reset();
    delete camera;
    delete static_cast<CCyUSBDevice*>(handle);
}

TEST_F(TeardownTest, ReleaseLetsGoOfTheVirtualCamera) {
    vcamtest::FakeComponentClass component;
    ASSERT_EQ(VirutalCamInit(static_cast<zorvex_handle*>(handle)), 0u);
    CYDEV& d = cydev[0];
    d.vcamready = 1;
    ASSERT_EQ(component.journal->alive, 1);
    d.isopen = 0;
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(component.journal->alive, 0);
    EXPECT_EQ(d.vcam.get(), nullptr);
    EXPECT_EQ(d.vcamready.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|VirualCam release success!"));
}

}  // namespace
}  // namespace discoverytest

// The scan through the exports: PCIe, CyUSB and WinUSB cameras, devices
// that are dropped, the scan-finished event, camera ids and release.
#include <cstring>

#include "DiscoveryFixture.h"
#include "transport/PCIE.h"

namespace discoverytest {
namespace {


class ScanTest : public DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        useTestModel({PCIE_C603, 4001, 4002, 891, 898});
    }
    static std::shared_ptr<sim::SimDevice> plug(uint32_t type, const char* serial) {
        std::shared_ptr<sim::SimDevice> device = sim::plugCamera(type, serial);
        EXPECT_NE(device, nullptr) << type;
        return device;
    }
    // A camera on each bus: PCIe in record 0, CyUSB in 1, WinUSB in 2.
    void scanThreeBuses() {
        plug(PCIE_C603, "01");
        plug(4001, "01");
        plug(891, "");
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 3u);
    }
    static std::string id(int32_t index) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        return GetZORVEXId(index, text) == 0 ? std::string(text) : std::string("none");
    }
};

TEST_F(ScanTest, MixedBusKeepsTheCamerasAndDropsTheRest) {
    RegisterTestModelClass(4057, [] { return static_cast<ZRVBASE*>(nullptr); });
    plug(PCIE_C603, "0102030405060708090a0b0c0d0e0f10");
    plug(4001, "120000000000000000000000000000ab");
    sim::plugCyUsbCamera({0x1234, 0x5678, 0, 0, true}, Bytes(16, 1));  // not a camera of ours
    plug(4002, "34");
    sim::plugCyUsbCamera({0x1618, 0xF368, 0, 0, true}, Bytes(16, 2));  // allowed, but no model
    plug(4001, "120000000000000000000000000000ab");                       // the same camera again
    plug(4057, "");                                                     // its object cannot be made
    plug(891, "");                                                      // an older WinUSB model

    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), 4u);
    EXPECT_EQ(numdev.load(), 4u);

    EXPECT_EQ(idOf(0), "ZRVK42CPCIE-123456789abcdef10");
    EXPECT_EQ(idOf(1), "ZRVG3K28M-100000000000000ab");
    EXPECT_EQ(idOf(2), "ZRVG3K28C-3000000000000000");
    EXPECT_EQ(idOf(3), "ZRVK15L-C-");
    const uint8_t buses[] = {ZORVEX_USBTYPE_PCIE, ZORVEX_USBTYPE_CYUSB, ZORVEX_USBTYPE_CYUSB, ZORVEX_USBTYPE_WINUSB};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cydev[i].bustype.load(), buses[i]);
        EXPECT_EQ(cydev[i].ioType.load(), buses[i]);
        EXPECT_EQ(cydev[i].qcam->usbtype, buses[i]);
        EXPECT_NE(cydev[i].handle.load(), nullptr);
        EXPECT_EQ(cydev[i].status.load(), CAMERA_LOSE);  // found, not opened
    }
    EXPECT_EQ(cydev[0].pciecard.load(), zresource::pciecards[0]);
    EXPECT_EQ(cydev[1].pid, 0x0175);
    EXPECT_EQ(cydev[1].qcam->is_superspeed, 1);
    EXPECT_EQ(static_cast<ZRVPCIEHANDLE*>(cydev[0].handle.load())->data_ch, 1);
    EXPECT_NE(cydev[3].winusbfile, nullptr);
    for (uint32_t i = 4; i < MAXDEVICE; ++i) EXPECT_FALSE(RecordFilled(cydev[i])) << i;

    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ScanZORVEX|DeviceIsCYUSBZORVEX ERROR"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ScanZORVEX|ZORVEXSeriesMatch ERROR"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ScanZORVEXInside()|SCAN in MAXDEVICE and found the id in cydev[] j=1"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ScanZORVEX|Scan  finished. Return nid=4"));
    EXPECT_EQ(TestModel::alive.load(), 4);  // the dropped twin's object went with it

    const std::vector<Event> scans = Events::of(ZORVEX_EVENT_SCANFINISHED);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].handle, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scans[0].ptr), 4u);
    EXPECT_EQ(scans[0].ids, (std::vector<std::string>{idOf(0), idOf(1), idOf(2), idOf(3)}));

    EXPECT_EQ(id(0), idOf(0));
    EXPECT_EQ(id(3), "ZRVK15L-C-");
    log.clear();
    EXPECT_EQ(id(4), "none");  // records 4..7 hold nothing; the walk ends at the table's end
    EXPECT_EQ(log.count("cydev[index].id="), 4u);
    EXPECT_EQ(id(8), "none");
    EXPECT_EQ(id(-1), "none");
    EXPECT_FALSE(log.contains("return ERROR"));
}

// No test class: the scan builds the model classes themselves.
TEST_F(ScanTest, BuiltClassesAreFoundWithTheirIds) {
    RegisterTestModelClass(4001, nullptr);
    plug(4001, "0a");
    plug(4005, "0b");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(ScanZORVEX(), 2u);
    EXPECT_EQ(idOf(0), "ZRVG3K28M-a000000000000000");
    EXPECT_EQ(idOf(1), "ZRVK28C-b000000000000000");
    EXPECT_EQ(TestModel::alive.load(), 0);
    EXPECT_EQ(cydev[1].qcam->camtype, 4005);
    EXPECT_EQ(cydev[1].qcam->is_superspeed, 1);
    EXPECT_TRUE(platform::recorder::messageBoxes().empty());
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
}

TEST_F(ScanTest, NothingFoundFiresNoEvent) {
    sim::plugCyUsbCamera({0x1618, 0xF368, 0, 0, true}, Bytes(16, 2));  // allowed, but no model
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), 0u);
    EXPECT_TRUE(Events::all().empty());
    char text[32] = "untouched";
    EXPECT_EQ(GetZORVEXId(0, text), ZORVEX_ERROR);
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXId|ZORVEX  GetZORVEXId|return ERROR"));
}

// Ids drop digits of the serial: cameras are told apart by the serial
// itself, so two whose id texts coincide are both kept. Models without a
// serial in their id are told apart by nothing.
TEST_F(ScanTest, DuplicatesAreJudgedByTheRawSerial) {
    plug(4001, "120000000000000000000000000000ab");
    plug(4001, "1f0000000000000000000000000000ab");
    plug(898, "01");
    plug(898, "02");
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), 3u);
    EXPECT_EQ(idOf(0), "ZRVG3K28M-100000000000000ab");
    EXPECT_EQ(idOf(1), idOf(0));
    EXPECT_EQ(idOf(2), "ZRVK13-M-");
    EXPECT_FALSE(RecordFilled(cydev[3]));
    EXPECT_EQ(cydev[2].hasserial, 0);
    EXPECT_EQ(cydev[0].serial[0], 0x12);
    EXPECT_EQ(cydev[1].serial[0], 0x1F);
}

TEST_F(ScanTest, ScanningAgainAddsOnlyWhatIsNew) {
    scanThreeBuses();
    void* handles[3] = {cydev[0].handle.load(), cydev[1].handle.load(), cydev[2].handle.load()};

    plug(4002, "02");
    EXPECT_EQ(ScanZORVEX(), 4u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(cydev[i].handle.load(), handles[i]) << i;
    EXPECT_EQ(idOf(3), "ZRVG3K28C-2000000000000000");
    EXPECT_EQ(TestModel::alive.load(), 4);
    EXPECT_EQ(ScanZORVEX(), 4u);
    EXPECT_EQ(TestModel::alive.load(), 4);
}

TEST_F(ScanTest, FullTableLeavesTheRestOut) {
    for (int i = 0; i < 10; ++i) plug(4001, std::to_string(i + 1).c_str());
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), MAXDEVICE);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ScanZORVEX|table full, 2 CyUSB device(s) left out"));
    EXPECT_EQ(TestModel::alive.load(), 8);
}

TEST_F(ScanTest, ReleaseRefusesWhileACameraIsOpenThenFreesEverything) {
    scanThreeBuses();
    ASSERT_NE(cydev[1].imagequeue.m_pBuffer, nullptr);

    cydev[1].isopen = 1;
    EXPECT_EQ(ReleaseZORVEXResource(), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|isopen:1"));
    EXPECT_EQ(numdev.load(), 3u);
    EXPECT_EQ(TestModel::alive.load(), 3);

    cydev[1].isopen = 0;
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 0u);
    EXPECT_EQ(TestModel::alive.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ReleaseZORVEXResourceinside|ZORVEX_USBTYPE_WINUSB"));
    for (const CYDEV& d : cydev) {
        EXPECT_FALSE(RecordFilled(d));
        EXPECT_EQ(d.imagequeue.m_pBuffer, nullptr);
        EXPECT_EQ(d.status.load(), CAMERA_LOSE);
    }
    EXPECT_EQ(cydev[1].asyncio.load(), releasedStreamReader());

    // The devices are free again: the next start finds the same cameras.
    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(ScanZORVEX(), 3u);
}

// Starting again releases what the earlier scan held (an open camera is
// disconnected first) instead of dropping it.
TEST_F(ScanTest, StartingAgainReleasesTheCamerasFound) {
    scanThreeBuses();
    ZRVPCIEDEVICE* card = zresource::pciecards[0];
    ASSERT_NE(card, nullptr);
    cydev[2].isopen = 1;

    ASSERT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(TestModel::alive.load(), 0);
    EXPECT_EQ(TestModel::disconnects.load(), 1);
    EXPECT_EQ(numdev.load(), 0u);
    EXPECT_EQ(zresource::pciecardcount, 1u);
    for (const CYDEV& d : cydev) EXPECT_FALSE(RecordFilled(d));

    EXPECT_EQ(ScanZORVEX(), 3u);
    EXPECT_EQ(cydev[0].pciecard.load(), zresource::pciecards[0]);
}

// The simulator and the library agree: each simulated camera is found as
// the model it was plugged as, and its firmware passes the model's check.
TEST_F(ScanTest, EverySimulatedCameraIsFoundAsItsModel) {
    size_t count = 0;
    const ModelRow* table = ModelTable(&count);
    int simulated = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t type = table[i].type;
        if (!sim::hasSimulatedCamera(type) || (i > 0 && table[i - 1].type == type)) continue;
        SCOPED_TRACE(type);
        useTestModel({type});
        ASSERT_NE(sim::plugCamera(type, "0123456789abcdef0123456789abcdef"), nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(cydev[0].qcam->camtype), type);
        const std::string prefix = FindModelRow(type, 1)->prefix;
        EXPECT_EQ(idOf(0).rfind(prefix, 0), 0u) << idOf(0);
        const bool withSerial = cydev[0].bustype.load() != ZORVEX_USBTYPE_WINUSB && type != 898 && type != 1001 &&
                                type != 9009;
        EXPECT_EQ(idOf(0), withSerial ? prefix + "12468ace12468acef" : prefix);
        EXPECT_TRUE(platform::recorder::messageBoxes().empty());
        ++simulated;
        sim::SimBus::instance().unplugAll();
    }
    EXPECT_EQ(simulated, 14 + 18 + 12 + 50 + 3);
}

}  // namespace
}  // namespace discoverytest

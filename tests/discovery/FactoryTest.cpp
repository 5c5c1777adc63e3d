// The model factory: type code to class, id prefix, marks, firmware check
// and frame queue size.
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "DiscoveryFixture.h"
#include "cameras/usb3/ZRVG3K28Models.h"
#include "transport/PCIE.h"

namespace discoverytest {
namespace {

class FactoryTest : public DiscoveryTest {
protected:
    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) {
            delete cydev[i].qcam.exchange(nullptr);
            cydev[i].imagequeue.Free();
            cydev[i].imagequeuelength = 0;
            ResetDeviceRecord(i);
        }
        DiscoveryTest::TearDown();
    }
};

struct RowCase {
    uint32_t type;
    uint8_t colour;
    const char* className;
    const char* prefix;
    FirmwareCheck check;
    uint8_t year, month, day;
    uint8_t marks;
};

TEST_F(FactoryTest, TableRowsThatShareOrRenameAClass) {
    const RowCase cases[] = {
        {4036, 0, "ZRVG3GK30M", "ZRVK32-", FirmwareCheck::A, 18, 3, 12, MARK_FX3},
        {4043, 0, "ZRVK45C", "ZRVK45C-", FirmwareCheck::A, 18, 3, 30, MARK_FX3},
        {4068, 0, "ZRVK45C", "ZRVK45PROC-", FirmwareCheck::A, 19, 10, 21, MARK_FX3},
        {4053, 0, "ZRVK76C", "ZRVK76C-", FirmwareCheck::A, 18, 3, 30, MARK_FX3},
        {4074, 0, "ZRVK76C", "ZRVK76PROC-", FirmwareCheck::A, 18, 3, 30, MARK_FX3},
        {4025, 0, "ZRVG3K96C", "ZRVG3K96C-", FirmwareCheck::A, 16, 1, 27, MARK_FX3},
        {4076, 0, "ZRVG3K96C", "ZRVG3K72C-", FirmwareCheck::None, 0, 0, 0, MARK_FX3},
        {4064, 0, "ZRVK36", "ZRVG3K36-", FirmwareCheck::None, 0, 0, 0, MARK_FX3},
        {900, 0, "ZRVK71A", "K71A-Series-M-", FirmwareCheck::B, 16, 9, 20, 0},
        {907, 0, "ZRVK19", "ZRVK19M-", FirmwareCheck::B, 16, 6, 2, 0},
        {3013, 0, "PICOCAMK26F_M", "PICOCAMK26F-M-", FirmwareCheck::B, 17, 1, 3, 0},
        {1006, 0, "VISK14E", "VISK14E-C-", FirmwareCheck::None, 0, 0, 0, 0},
        {9010, 0, "ZRVK91G", "ZRVK91G-", FirmwareCheck::None, 0, 0, 0, MARK_NO_USB},
        {0x66184043, 0, "ZRVK93PRO", "ZRVK93PPCIE-", FirmwareCheck::None, 0, 0, 0, 0},
        {0x66184043, 1, "ZRVK93PRO", "ZRVK93PPCIE-", FirmwareCheck::None, 0, 0, 0, 0},
        {0x6618C414, 1, "ZRVK58CTALO", "ZRVK58CTALO-", FirmwareCheck::None, 0, 0, 0, 0},
        {0x6618C414, 0, "ZRVK58MTALO", "ZRVK58MTALO-", FirmwareCheck::None, 0, 0, 0, 0},
        {0x6618C603, 1, "ZRVK42C", "ZRVK42CPCIE-", FirmwareCheck::None, 0, 0, 0, 0},
        {0x6618C603, 0, "ZRVK42M", "ZRVK42MPCIE-", FirmwareCheck::None, 0, 0, 0, 0},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " colour " << int(c.colour));
        const ModelRow* row = FindModelRow(c.type, c.colour);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->className, c.className);
        EXPECT_STREQ(row->prefix, c.prefix);
        EXPECT_EQ(row->firmware.check, c.check);
        EXPECT_EQ(row->firmware.year, c.year);
        EXPECT_EQ(row->firmware.month, c.month);
        EXPECT_EQ(row->firmware.day, c.day);
        EXPECT_EQ(row->marks, c.marks);
    }
    EXPECT_EQ(FindModelRow(0, 0), nullptr);
    EXPECT_EQ(FindModelRow(4000, 0), nullptr);  // a series, never a model
    EXPECT_EQ(FindModelRow(4061, 0), nullptr);
}

// What holds for the whole table: USB 3 models are marked as such, only the
// models no scan can reach lack a USB transport, and every id fits the
// caller's 32 bytes with the longest serial text.
TEST_F(FactoryTest, TableInvariants) {
    size_t count = 0;
    const ModelRow* table = ModelTable(&count);
    EXPECT_EQ(count, 106u);
    std::set<std::pair<uint32_t, int8_t>> keys;
    std::set<uint32_t> noUsb;
    for (size_t i = 0; i < count; ++i) {
        const ModelRow& row = table[i];
        SCOPED_TRACE(row.type);
        EXPECT_TRUE(keys.insert({row.type, row.colour}).second) << "row twice";
        EXPECT_EQ((row.marks & MARK_FX3) != 0, row.type >= 4000 && row.type < 4100);
        if ((row.marks & MARK_NO_USB) != 0) noUsb.insert(row.type);
        EXPECT_LE(std::string(row.prefix).size() + 17, 31u);
        EXPECT_EQ(row.colour != ANY_COLOUR, (row.type >> 16) != 0 && row.type != 0x66184043);
    }
    EXPECT_EQ(noUsb, (std::set<uint32_t>{908, 9001, 9004, 9008, 9010, 9011, 9013}));
}

TEST_F(FactoryTest, UnknownTypesAndObjectsNotMadeAreRefused) {
    std::strcpy(cydev[3].id, "stale");
    EXPECT_EQ(InitZORVEXClass(0, 3), -1);  // what a refinement answers for a closed device
    EXPECT_TRUE(log.hasLine("ZORVEXRD|ZORVEX|InitZORVEXClass|Camera Type is not correct 0"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|InitZORVEXClass|InitZORVEXClass(camType,index):  0 3"));
    EXPECT_EQ(idOf(3), "");
    EXPECT_EQ(cydev[3].qcam.load(), nullptr);

    RegisterTestModelClass(4057, [] { return static_cast<ZRVBASE*>(nullptr); });  // out of memory
    EXPECT_EQ(InitZORVEXClass(4057, 3), -1);
    EXPECT_EQ(cydev[3].qcam.load(), nullptr);
    EXPECT_EQ(cydev[3].imagequeuelength.load(), 0u);

    EXPECT_EQ(InitZORVEXClass(4001, MAXDEVICE), -1);
}

TEST_F(FactoryTest, BuildsTheModelWithPrefixMarksAndQueue) {
    auto plugged = sim::plugCyUsbCamera({0x1618, 0x0175, 0, 0, true}, Bytes(16, 1));
    std::unique_ptr<CCyUSBDevice> device = openCyUsb();
    useTestModel({4001, 908});
    cydev[1].handle = device.get();

    ASSERT_EQ(InitZORVEXClass(4001, 1), 0);
    ZRVBASE* camera = cydev[1].qcam.load();
    ASSERT_NE(dynamic_cast<TestModel*>(camera), nullptr);
    EXPECT_EQ(idOf(1), "ZRVG3K28M-");
    EXPECT_EQ(camera->isfx3, 1);
    EXPECT_EQ(camera->usbtype, 1);
    EXPECT_EQ(camera->camtype, 4001);
    const uint32_t size = (64 + 100) * (48 + 100) * 4;
    EXPECT_EQ(cydev[1].imagequeuelength.load(), size);
    EXPECT_EQ(cydev[1].imagequeue.m_nsize, 131072u);  // rounded up to a power of two
    EXPECT_TRUE(log.hasLine("ZORVEXRD|ZORVEX|InitZORVEXClass|index = 1 cydev[index].id = ZRVG3K28M-"));
    EXPECT_TRUE(log.hasLine("ZORVEXRD|ZORVEX|InitZORVEXClass|nSize ccdimagew ccdimageh 64 48"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|InitZORVEXClass|imagequeuelength " + std::to_string(size) +
                            " framelength " + std::to_string(size)));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|InitZORVEXClass|END"));
    // The firmware check asked the camera (0xC2); its date is recent enough.
    EXPECT_EQ(plugged->log().controls(0xC2).size(), 1u);
    EXPECT_TRUE(platform::recorder::messageBoxes().empty());

    // A model without a USB transport of its own.
    ASSERT_EQ(InitZORVEXClass(908, 2), 0);
    EXPECT_EQ(cydev[2].qcam->usbtype, 0);
    EXPECT_EQ(cydev[2].qcam->isfx3, 0);
    EXPECT_EQ(idOf(2), "HELIOK17-M-");
}

// The classes that are built: each type gets its own class, marked as a
// USB 3 model, with a queue for its 1920 x 1200 image.
TEST_F(FactoryTest, BuildsTheClassesThatExist) {
    struct Built {
        uint32_t type;
        const char* prefix;
        std::function<bool(ZRVBASE*)> isClass;
    };
    const Built cases[] = {
        {4001, "ZRVG3K28M-", [](ZRVBASE* c) { return dynamic_cast<ZRVG3K28M*>(c) != nullptr; }},
        {4002, "ZRVG3K28C-", [](ZRVBASE* c) { return dynamic_cast<ZRVG3K28C*>(c) != nullptr; }},
        {4004, "ZRVK28M-", [](ZRVBASE* c) { return dynamic_cast<ZRVK28M*>(c) != nullptr; }},
        {4005, "ZRVK28C-", [](ZRVBASE* c) { return dynamic_cast<ZRVK28C*>(c) != nullptr; }},
    };
    for (const Built& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NE(sim::plugCamera(c.type, "01"), nullptr);
        std::unique_ptr<CCyUSBDevice> device = openCyUsb();
        cydev[0].handle = device.get();
        ASSERT_EQ(InitZORVEXClass(c.type, 0), 0);
        ZRVBASE* camera = cydev[0].qcam.load();
        EXPECT_TRUE(c.isClass(camera));
        EXPECT_EQ(idOf(0), c.prefix);
        EXPECT_EQ(camera->isfx3, 1);
        EXPECT_EQ(camera->camtype, static_cast<int32_t>(c.type));
        EXPECT_EQ(cydev[0].imagequeuelength.load(), (1920u + 100) * (1200 + 100) * 4);
        EXPECT_TRUE(platform::recorder::messageBoxes().empty());
        delete cydev[0].qcam.exchange(nullptr);
        cydev[0].imagequeue.Free();
        cydev[0].imagequeuelength = 0;
        ResetDeviceRecord(0);
        device.reset();
        sim::SimBus::instance().unplugAll();
    }
}

TEST_F(FactoryTest, OldFirmwareIsWarnedAboutAndTheModelBuiltAnyway) {
    auto plugged = sim::plugCyUsbCamera({0x1618, 0xC175, 0, 0, true}, Bytes(16, 1));
    sim::setFirmwareDate(cameraOf(plugged), true, 18, 3, 29);
    std::unique_ptr<CCyUSBDevice> device = openCyUsb();
    useTestModel({4004});
    cydev[0].handle = device.get();
    ASSERT_EQ(InitZORVEXClass(4004, 0), 0);
    const auto boxes = platform::recorder::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("18-3-29"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("18-3-30"), std::string::npos);
    EXPECT_NE(cydev[0].qcam.load(), nullptr);
}

TEST_F(FactoryTest, QueueLengthOnlyGrowsButTheQueueIsMadeAgain) {
    RegisterTestModelClass(4046, [] { return new TestModel(1000, 800); });
    cydev[4].imagequeuelength = 4000000;
    ASSERT_EQ(InitZORVEXClass(4046, 4), 0);  // no firmware check for this model
    EXPECT_EQ(cydev[4].imagequeuelength.load(), 4000000u);
    EXPECT_EQ(cydev[4].imagequeue.m_nsize, 4194304u);
    EXPECT_FALSE(log.contains("InitZORVEXClass|imagequeuelength"));
    EXPECT_EQ(idOf(4), "ZRVDevelopDev-");
}

TEST_F(FactoryTest, PcieModelFollowsTheCameraColourFlag) {
    useTestModel({0x6618C603});
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        ZRVPCIEHANDLE camera;
        camera.vidpidFlag = flag;
        ResetDeviceRecord(5);
        cydev[5].handle = &camera;
        ASSERT_EQ(InitZORVEXClass(0x6618C603, 5), 0);
        EXPECT_EQ(idOf(5), flag != 0 ? "ZRVK42CPCIE-" : "ZRVK42MPCIE-");
        EXPECT_EQ(static_cast<uint32_t>(cydev[5].qcam->camtype), 0x6618C603u);
        EXPECT_EQ(cydev[5].qcam->isfx3, 0);
        delete cydev[5].qcam.exchange(nullptr);
        cydev[5].handle = nullptr;
    }
}

TEST_F(FactoryTest, TestClassesForTypesOutsideTheTableAndFailedCreation) {
    RegisterTestModelClass(77777, [] { return new TestModel; }, "SCRIPTED-");
    ASSERT_EQ(InitZORVEXClass(77777, 6), 0);
    EXPECT_EQ(idOf(6), "SCRIPTED-");
    EXPECT_EQ(cydev[6].qcam->camtype, 77777);

    RegisterTestModelClass(77777, nullptr);
    delete cydev[6].qcam.exchange(nullptr);
    EXPECT_EQ(InitZORVEXClass(77777, 6), -1);

    // A constructor that runs out of memory: no object, no queue.
    RegisterTestModelClass(4046, []() -> ZRVBASE* { throw std::bad_alloc(); });
    EXPECT_EQ(InitZORVEXClass(4046, 7), -1);
    EXPECT_EQ(cydev[7].qcam.load(), nullptr);
    EXPECT_EQ(cydev[7].imagequeuelength.load(), 0u);
}

}  // namespace
}  // namespace discoverytest

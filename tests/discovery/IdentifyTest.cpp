// Which devices are cameras, which model each one is, the serial text of
// the id, and the firmware-date warning.
#include <algorithm>
#include <cstring>

#include "DiscoveryFixture.h"
#include "sdk/CameraIdentify.h"

namespace discoverytest {
namespace {

constexpr uint32_t NONE = 0xFFFFFFFFu;

struct Identification {
    uint16_t vid, pid;
    uint8_t b0, colour;  // the camera's sub-model answer
    uint32_t type;
};

// Every product id of the allow-list, with the answers that matter for it.
const Identification IDENTIFICATIONS[] = {
    // A product id that is the model: the answer does not matter.
    {0x1618, 0x0237, 3, 1, 4031}, {0x1618, 0x4201, 3, 1, 4036}, {0x1618, 0x5301, 3, 1, 4046},
    {0x1618, 0x025A, 0, 0, 60},   {0x1618, 0x0941, 0, 0, 3016}, {0x1618, 0x1001, 0, 0, 893},
    {0x1618, 0x1111, 0, 0, 894},  {0x1618, 0x1201, 0, 0, 613},  {0x1618, 0x1501, 0, 0, 898},
    {0x1618, 0x1601, 0, 0, 16},   {0x1618, 0x1611, 0, 0, 361},  {0x1618, 0x1621, 0, 0, 901},
    {0x1618, 0x1623, 0, 0, 901},  {0x1618, 0x1631, 0, 0, 906},  {0x1618, 0x1633, 0, 0, 906},
    {0x1618, 0x1651, 0, 0, 899},  {0x1618, 0x1671, 0, 0, 902},  {0x1618, 0x2851, 0, 0, 220},
    {0x1618, 0x2951, 0, 0, 907},  {0x1618, 0x296D, 0, 0, 2001}, {0x16C0, 0x296D, 0, 0, 2001},
    {0x16C0, 0x2971, 0, 0, 221},  {0x1618, 0x4023, 0, 0, 70},   {0x1618, 0x6001, 0, 0, 400},
    {0x1618, 0x6003, 0, 0, 453},  {0x1618, 0x6005, 0, 0, 891},  {0x1618, 0x6741, 0, 0, 895},
    {0x1618, 0x6941, 0, 0, 896},  {0x1618, 0x6953, 0, 0, 916},  {0x1618, 0x8141, 0, 0, 897},
    {0x1618, 0x8301, 0, 0, 892},  {0x1618, 0x8303, 0, 0, 905},  {0x1618, 0x8311, 0, 0, 890},
    {0x1618, 0x8321, 0, 0, 900},  {0x1618, 0x8323, 0, 0, 900},  {0x04B4, 0x8614, 0, 0, 9009},
    {0x1618, 0x9001, 0, 0, 930},  {0x1618, 0xA618, 0, 0, 1001}, {0x1618, 0xA815, 0, 0, 903},
    // USB 3 series refined by sub-model and colour; anything else is 4001.
    {0x1618, 0x0175, 0, 1, 4002}, {0x1618, 0x0175, 0, 0, 4001}, {0x1618, 0x0175, 0, 2, 4001},
    {0x1618, 0xC175, 0, 0, 4004}, {0x1618, 0xC175, 0, 1, 4005}, {0x1618, 0xC175, 0, 2, 4001},
    {0x1618, 0x0179, 0, 0, 4008}, {0x1618, 0x0179, 0, 1, 4007}, {0x1618, 0x0179, 1, 0, 4001},
    {0x1618, 0x0179, 1, 1, 4001}, {0x1618, 0xC179, 1, 0, 4049}, {0x1618, 0xC179, 0, 0, 4010},
    {0x1618, 0xC179, 0, 1, 4011}, {0x1618, 0xC179, 1, 1, 4001}, {0x1618, 0x0186, 0, 1, 4013},
    {0x1618, 0x0186, 0, 0, 4001}, {0x1618, 0x0225, 0, 1, 4019}, {0x1618, 0x0225, 0, 0, 4001},
    {0x1618, 0xC225, 0, 1, 4023}, {0x1618, 0xC225, 0, 0, 4001}, {0x1618, 0x0291, 0, 0, 4026},
    {0x1618, 0x0291, 0, 1, 4025}, {0x1618, 0x0291, 0, 2, 4001}, {0x1618, 0xC291, 0, 0, 4028},
    {0x1618, 0xC291, 0, 1, 4029}, {0x1618, 0xC291, 0, 5, 4001}, {0x1618, 0xC164, 0, 0, 4038},
    {0x1618, 0xC164, 0, 1, 4039}, {0x1618, 0xC164, 0, 2, 4001}, {0x1618, 0xC166, 0, 1, 4041},
    {0x1618, 0xC166, 0, 0, 4001}, {0x1618, 0xC368, 0, 0, 4043}, {0x1618, 0xC368, 5, 1, 4043},
    {0x1618, 0xC36A, 0, 0, 4068}, {0x1618, 0xC184, 0, 0, 4044}, {0x1618, 0xC184, 0, 1, 4045},
    {0x1618, 0xC184, 0, 2, 4001}, {0x1618, 0xC248, 0, 1, 4048}, {0x1618, 0xC248, 0, 0, 4001},
    {0x1618, 0xC168, 0, 0, 4051}, {0x1618, 0xC129, 0, 1, 4053}, {0x1618, 0xC12B, 0, 1, 4074},
    {0x1618, 0xC601, 0, 0, 4063}, {0x1618, 0xC601, 0, 1, 4062}, {0x1618, 0xC601, 0, 2, 4001},
    {0x1618, 0xC414, 0, 0, 4066}, {0x1618, 0xC414, 0, 1, 4067}, {0x1618, 0xC414, 0, 3, 4001},
    {0x1618, 0x0463, 0, 1, 4076}, {0x1618, 0x0463, 0, 0, 4001}, {0x1618, 0xC493, 0, 0, 4079},
    {0x1618, 0xC493, 0, 1, 4001},
    // USB 3 series that are already the model.
    {0x1618, 0xC295, 3, 1, 4054}, {0x1618, 0x2021, 3, 1, 4055}, {0x1618, 0x4041, 3, 1, 4056},
    {0x1618, 0xC551, 3, 1, 4057}, {0x1618, 0x4203, 3, 1, 4058}, {0x1618, 0x6061, 3, 1, 4059},
    {0x1618, 0xC412, 3, 1, 4060}, {0x1618, 0x0205, 3, 1, 4064}, {0x1618, 0xC269, 3, 1, 4069},
    {0x1618, 0x0411, 3, 1, 4070}, {0x1618, 0x0433, 3, 1, 4071}, {0x1618, 0x0343, 3, 1, 4072},
    {0x1618, 0x4043, 3, 1, 4073}, {0x1618, 0xC534, 3, 1, 4078},
    // USB 2 refinements; anything else matches no model.
    {0x1618, 0x0921, 1, 0, 3001}, {0x1618, 0x0921, 1, 1, 3001}, {0x1618, 0x0921, 2, 1, 3015},
    {0x1618, 0x0921, 2, 0, NONE}, {0x1618, 0x0921, 5, 1, 3011}, {0x1618, 0x0921, 5, 0, 3014},
    {0x1618, 0x0921, 6, 0, 3002}, {0x1618, 0x0921, 6, 1, 3003}, {0x1618, 0x0921, 9, 0, 3012},
    {0x1618, 0x0921, 22, 1, 3008}, {0x1618, 0x0921, 3, 0, NONE}, {0x1618, 0x0931, 7, 0, 3013},
    {0x1618, 0x0931, 6, 0, 3009}, {0x1618, 0x0931, 6, 1, 3010}, {0x1618, 0x0931, 5, 0, NONE},
    // On the allow-list, but no model.
    {0x04B4, 0x00F1, 0, 0, NONE}, {0x1618, 0xF368, 0, 0, NONE},
};

class IdentifyTest : public DiscoveryTest {};

TEST_F(IdentifyTest, EveryAllowedProductIdIsCovered) {
    for (uint32_t i = 0; i < CAMERA_ID_TABLE_SIZE; ++i) {
        const bool covered = std::any_of(std::begin(IDENTIFICATIONS), std::end(IDENTIFICATIONS), [&](const auto& c) {
            return c.vid == cameravid[i] && c.pid == camerapid[i];
        });
        EXPECT_TRUE(covered || (cameravid[i] == 0 && camerapid[i] == 0)) << "entry " << i;
        if (i > 80) {
            EXPECT_EQ(cameravid[i] + camerapid[i], 0) << "entry " << i;
        }
    }
}

// Each device is asked the way the scan asks it; the product id decides
// whether the camera is asked at all.
TEST_F(IdentifyTest, ProductIdAndSubModelAnswerGiveTheType) {
    for (const Identification& c : IDENTIFICATIONS) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.vid << ":" << c.pid << std::dec << " answer "
                                          << int(c.b0) << "," << int(c.colour));
        auto plugged = sim::plugCyUsbCamera({c.vid, c.pid, c.b0, c.colour, true}, Bytes(16, 1));
        ASSERT_NE(plugged, nullptr);
        std::unique_ptr<CCyUSBDevice> device = openCyUsb();
        ResetDeviceRecord(2);
        EXPECT_EQ(DeviceIsCYUSBZORVEX(2, device->VendorID, device->ProductID), 1u);
        EXPECT_EQ(cydev[2].vid, c.vid);
        EXPECT_EQ(cydev[2].pid, c.pid);
        EXPECT_EQ(ZORVEXSeriesMatch(2, device.get()), c.type);
        device.reset();
        sim::SimBus::instance().unplugAll();
    }
    ResetDeviceRecord(2);
}

TEST_F(IdentifyTest, AllowListAdmitsOnlyItsPairsAndStoresNothingElse) {
    ResetDeviceRecord(1);
    EXPECT_EQ(DeviceIsCYUSBZORVEX(1, 0x1618, 0x1234), 0u);
    EXPECT_EQ(DeviceIsCYUSBZORVEX(1, 0x04B4, 0x0921), 0u);  // right product, wrong vendor
    EXPECT_EQ(cydev[1].pid, 0);
    // The unused entries admit vendor 0, product 0, which no model has.
    EXPECT_EQ(DeviceIsCYUSBZORVEX(1, 0, 0), 1u);
    EXPECT_EQ(ZORVEXSeriesMatch(1, nullptr), NONE);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZORVEXSeriesMatch|DeviceType Unknown,current pid is 0x0"));
    EXPECT_EQ(log.count("ZORVEX|ZORVEX|DeviceIsCYUSBZORVEX|::search in cameravid[] camerapid"), 100u + 100u + 82u);
}

TEST_F(IdentifyTest, RefinementsThatCannotAskTheCamera) {
    auto plugged = sim::plugCyUsbCamera({0x1618, 0x0175, 0, 1, true}, Bytes(16, 1));
    std::unique_ptr<CCyUSBDevice> device = openCyUsb();

    EXPECT_EQ(ZRVG3SeriesMatch(nullptr, 4000), NONE);
    EXPECT_EQ(ZRVG2SeriesMatch(nullptr), NONE);
    EXPECT_EQ(PICOCAMK26SeriesMatch(nullptr), NONE);

    // A failed request: no type.
    plugged->faults().failControl(0xCA, 3);
    EXPECT_EQ(ZRVG3SeriesMatch(device.get(), 4000), NONE);
    EXPECT_EQ(ZRVG2SeriesMatch(device.get()), NONE);
    EXPECT_EQ(PICOCAMK26SeriesMatch(device.get()), NONE);

    // A good answer is logged with the series and the colour.
    log.clear();
    EXPECT_EQ(ZRVG3SeriesMatch(device.get(), 4000), 4002u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZRVG3SeriesMatch|ZRVG3SeriesMatch|mainseries = 4000"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ZRVG3SeriesMatch|ZRVG3SeriesMatch|color = 1"));

    // No control endpoint: no type.
    std::unique_ptr<CCyControlEndPoint> control = std::move(device->ControlEndPt);
    EXPECT_EQ(ZRVG3SeriesMatch(device.get(), 4000), NONE);
    device->ControlEndPt = std::move(control);

    // A closed driver handle gives 0, which no model has.
    device->Close();
    EXPECT_EQ(ZRVG3SeriesMatch(device.get(), 4000), 0u);
    EXPECT_EQ(ZRVG2SeriesMatch(device.get()), 0u);
    EXPECT_EQ(PICOCAMK26SeriesMatch(device.get()), 0u);
}

TEST_F(IdentifyTest, SerialTextKeepsTheFirstDigitOfEachByteAndAllOfTheLast) {
    struct Case {
        Bytes serial;
        const char* text;
    };
    const Case cases[] = {
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x10, 0x0F, 0xF0, 0x05, 0x50, 0x99, 0xAB},
         "12468ace01ff559ab"},
        {Bytes(16, 0), "0000000000000000"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05},
         "fffffffffffffff5"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        SerialText(c.serial.data(), text);
        EXPECT_STREQ(text, c.text);
    }
}

// Record 0 holds a test model on a CyUSB camera with the serial.
class UsbCameraIdTest : public IdentifyTest {
protected:
    void SetUp() override {
        IdentifyTest::SetUp();
        plugged = sim::plugCyUsbCamera({0x1618, 0x0175, 0, 0, true}, SERIAL);
        device = openCyUsb();
        ResetDeviceRecord(0);
        cydev[0].handle = device.get();
        cydev[0].qcam = &model;
    }
    void TearDown() override {
        ResetDeviceRecord(0);
        device.reset();
        IdentifyTest::TearDown();
    }
    const Bytes SERIAL = {0x01, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB};
    TestModel model;
    std::shared_ptr<sim::SimDevice> plugged;
    std::unique_ptr<CCyUSBDevice> device;
};

TEST_F(UsbCameraIdTest, SerialIsAppendedToThePrefix) {
    char id[64] = "ZRVG3K28M-";
    uint8_t raw[16] = {};
    EXPECT_EQ(GetIdFromUSBCam(device.get(), id, raw), 16u);
    EXPECT_STREQ(id, "ZRVG3K28M-120000000000000ab");
    EXPECT_EQ(Bytes(raw, raw + 16), SERIAL);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetIdFromUSBCam|ret = 1"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetIdFromUSBCam|str = 120000000000000ab"));

    // Whatever the id held is cut at 16 characters first.
    char longId[64] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(GetIdFromUSBCam(device.get(), longId), 16u);
    EXPECT_STREQ(longId, "ABCDEFGHIJKLMNOP120000000000000ab");
}

TEST_F(UsbCameraIdTest, NoSerialLeavesTheIdAsItWas) {
    char id[64] = "ZRVG3K28M-";
    EXPECT_EQ(GetIdFromUSBCam(nullptr, id), 0u);

    plugged->faults().failControl(0xCA);
    EXPECT_EQ(GetIdFromUSBCam(device.get(), id), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetIdFromUSBCam|ret = 0"));

    model.usbtype = ZORVEX_USBTYPE_WINUSB;
    EXPECT_EQ(GetIdFromUSBCam(device.get(), id), NONE);
    model.usbtype = ZORVEX_USBTYPE_CYUSB;

    CCyUSBDevice stranger(nullptr, CYUSBDRV_GUID, false);  // no record holds it
    EXPECT_EQ(GetIdFromUSBCam(&stranger, id), NONE);

    device->Close();
    EXPECT_EQ(GetIdFromUSBCam(device.get(), id), 0u);
    EXPECT_STREQ(id, "ZRVG3K28M-");
}

struct FirmwareCase {
    bool fx3;             // the camera's layout and the object's isfx3
    uint8_t bytes[2];     // what the camera sends: FX3 year, month (day 1); FX2 packed byte and day
    bool checkB;          // CheckDriverVersionB, else CheckDriverVersion
    uint8_t need[3];      // the date the model needs
    const char* warning;  // the camera's date in the warning, null for none
};

TEST_F(UsbCameraIdTest, FirmwareOlderThanNeededIsWarnedAbout) {
    const FirmwareCase cases[] = {
        {true, {24, 6}, false, {18, 3, 30}, nullptr},
        {true, {18, 3}, false, {18, 3, 1}, nullptr},     // the same day
        {true, {18, 3}, false, {18, 3, 2}, "18-3-1"},    // one day earlier
        {true, {18, 2}, false, {18, 3, 1}, "18-2-1"},    // a month earlier
        {true, {17, 12}, false, {18, 3, 1}, "17-12-1"},  // a year earlier
        {true, {26, 1}, false, {18, 3, 1}, "10-1-1"},    // four bits of year: 26 reads as 10
        {false, {0x2C, 5}, false, {18, 12, 5}, nullptr},  // year field 2 is 18 ...
        {false, {0x2C, 5}, true, {18, 12, 5}, nullptr},   // ... for both checks
        {false, {0x5C, 5}, false, {21, 12, 5}, nullptr},  // year field 5 is 21 ...
        {false, {0x5C, 5}, true, {16, 9, 20}, "5-12-5"},  // ... or 5
        {false, {0x3A, 19}, true, {16, 9, 20}, nullptr},
    };
    for (const FirmwareCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.bytes[0]) << " " << int(c.bytes[1]) << (c.checkB ? " B" : " A"));
        platform::recorder::clearAll();
        model.isfx3 = c.fx3 ? 1 : 0;
        cameraOf(plugged).setVendorAnswer(0xC2, 0, 0, c.fx3 ? Bytes{c.bytes[0], c.bytes[1], 1} : Bytes{c.bytes[0], c.bytes[1]});
        const uint32_t result = c.checkB ? CheckDriverVersionB(0, c.need[0], c.need[1], c.need[2])
                                         : CheckDriverVersion(0, c.need[0], c.need[1], c.need[2]);
        EXPECT_EQ(result, 0u);
        const auto boxes = platform::recorder::messageBoxes();
        if (c.warning == nullptr) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning");
        EXPECT_EQ(boxes[0].type, 0u);  // OK only
        const std::string needed = std::to_string(c.need[0]) + "-" + std::to_string(c.need[1]) + "-" +
                                   std::to_string(c.need[2]);
        EXPECT_NE(boxes[0].text.find(std::string("version is ") + c.warning), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("needs version " + needed + " or later"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].text.find("http"), std::string::npos);
        EXPECT_EQ(boxes[0].text.find("www"), std::string::npos);
    }
}

TEST_F(UsbCameraIdTest, FailedFirmwareReadShowsNothing) {
    model.isfx3 = 1;
    cameraOf(plugged).setVendorAnswer(0xC2, 0, 0, {10, 1, 1});
    plugged->faults().failControl(0xC2);
    EXPECT_NE(CheckDriverVersion(0, 18, 3, 30), 0u);
    EXPECT_TRUE(platform::recorder::messageBoxes().empty());
    EXPECT_EQ(CheckDriverVersion(0, 18, 3, 30), 0u);  // the next read works and warns
    EXPECT_EQ(platform::recorder::messageBoxes().size(), 1u);
    EXPECT_EQ(CheckDriverVersion(MAXDEVICE, 18, 3, 30), ZORVEX_ERROR);
}

}  // namespace
}  // namespace discoverytest

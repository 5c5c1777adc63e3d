// Vendor requests over WinUSB and over a transport that has no I/O block.
#include <functional>
#include <string>

#include "WinUsbFixture.h"

namespace {

using namespace zrvtest;

struct VendorCase {
    const char* name;
    uint8_t requestType;
    uint16_t value, index;
    uint32_t failedAnswer;
    const char* failureLine;
    std::function<uint32_t(ZRVCAM&, void*, uint8_t*)> call;  // request 0x42, 3 bytes
};

const VendorCase VENDOR_CASES[] = {
    {"vendTXD", 0x40, 0, 0, 0, "ZORVEX|ZRVCAM|vendTXD|WinUsb_ControlTransfer_Write 31",
     [](ZRVCAM& c, void* h, uint8_t* d) { return c.vendTXD(h, 0x42, d, 3); }},
    {"vendRXD", 0xC0, 0, 0, 0, "ZORVEX|ZRVCAM|vendRXD|WinUsb_ControlTransfer_Read 31",
     [](ZRVCAM& c, void* h, uint8_t* d) { return c.vendRXD(h, 0x42, d, 3); }},
    {"vendTXD_Ex", 0x40, 0x1234, 0xABCD, FAILED, "ZORVEX|ZRVCAM|vendTXD_Ex|WinUsb_ControlTransfer_Write_Ex 31",
     [](ZRVCAM& c, void* h, uint8_t* d) { return c.vendTXD_Ex(h, 0x42, 0x1234, 0xABCD, d, 3); }},
    {"vendRXD_Ex", 0xC0, 0x1234, 0xABCD, 0, "ZORVEX|ZRVCAM|vendRXD_Ex|WinUsb_ControlTransfer_Read_Ex 31",
     [](ZRVCAM& c, void* h, uint8_t* d) { return c.vendRXD_Ex(h, 0x42, 0x1234, 0xABCD, d, 3); }},
};

using ZrvcamWinUsbVendorTest = WinUsbFixture;

// Only vendTXD_Ex reports a failed transfer on WinUSB; the others answer 0.
TEST_F(ZrvcamWinUsbVendorTest, SetupPacketsAndTheResultTable) {
    camera->setVendorAnswer(0x42, 0x1234, 0xABCD, {7, 8, 9});
    camera->setVendorAnswer(0x42, 0, 0, {4, 5, 6});
    for (const VendorCase& c : VENDOR_CASES) {
        SCOPED_TRACE(c.name);
        device->log().clear();
        uint8_t data[3] = {1, 2, 3};
        EXPECT_EQ(c.call(cam, usb, data), 0u);
        device->faults().failControl(0x42);
        uint8_t spare[3] = {1, 2, 3};
        EXPECT_EQ(c.call(cam, usb, spare), c.failedAnswer);
        EXPECT_TRUE(log.hasLine(c.failureLine));

        std::vector<sim::LogEntry> entries = device->log().entries(Kind::Control);
        ASSERT_EQ(entries.size(), 2u);
        for (const sim::LogEntry& e : entries) {
            EXPECT_EQ(e.requestType, c.requestType);
            EXPECT_EQ(e.request, 0x42);
            EXPECT_EQ(e.value, c.value);
            EXPECT_EQ(e.index, c.index);
            EXPECT_EQ(e.length, 3);
        }
        if (c.requestType == 0x40) {
            EXPECT_EQ(entries[0].data, (Bytes{1, 2, 3}));
        } else {
            EXPECT_EQ(Bytes(data, data + 3), c.value == 0 ? (Bytes{4, 5, 6}) : (Bytes{7, 8, 9}));
        }
    }
    EXPECT_EQ(camera->outRequests().size(), 2u);  // the two successful OUT forms
    EXPECT_TRUE(platform::recorder::beeps().empty());  // no recovery on WinUSB
}

TEST_F(ZrvcamWinUsbVendorTest, EntryLinesOfThePlainForms) {
    uint8_t byte = 0;
    cam.vendTXD(usb, 0xB3, &byte, 1);
    cam.vendRXD(usb, 0xC2, &byte, 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD|req:0xb3"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendRXD|VendRequest c2"));
}

TEST_F(ZrvcamWinUsbVendorTest, AMissingBufferIsRefusedWithoutIo) {
    EXPECT_EQ(cam.vendTXD(usb, 0x42, nullptr, 4), FAILED);
    EXPECT_EQ(cam.vendRXD_Ex(usb, 0x42, 0, 0, nullptr, 4), FAILED);
    EXPECT_EQ(device->log().count(Kind::Control), 0u);
    // A request without a data stage needs none.
    EXPECT_EQ(cam.vendTXD_Ex(usb, 0x16, 0, 0, nullptr, 0), 0u);
    EXPECT_EQ(device->log().count(Kind::Control), 1u);
}

// Geometry-only camera objects carry usbtype 0; no transport block runs for
// them and each method answers its start value.
TEST_F(ZrvcamWinUsbVendorTest, OtherTransportsDoNoIoAndAnswerTheStartValues) {
    for (uint8_t type : {0, 3, 4, 6}) {
        SCOPED_TRACE(type);
        cam.usbtype = type;
        uint8_t data[4] = {};
        EXPECT_EQ(cam.vendTXD(usb, 0xB3, data, 1), 0u);
        EXPECT_EQ(cam.vendRXD(usb, 0xC2, data, 4), 0u);
        EXPECT_EQ(cam.vendTXD_Ex(usb, 0xB9, 1, 2, data, 1), FAILED);
        EXPECT_EQ(cam.vendRXD_Ex(usb, 0xBC, 0, 4, data, 3), 0u);
        EXPECT_EQ(cam.iTXD_Ex(usb, data, 4, 0x01), FAILED);
        EXPECT_EQ(cam.iRXD_Ex(usb, data, 4, 0x82), FAILED);
        EXPECT_EQ(cam.vendErrorRecovery(nullptr), FAILED);
    }
    EXPECT_TRUE(device->log().entries().empty());
}

TEST_F(ZrvcamWinUsbVendorTest, CloseCameraOnlyLogs) {
    cam.closeCamera();
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|closeCamera"));
    EXPECT_TRUE(device->log().entries().empty());
}

TEST_F(ZrvcamWinUsbVendorTest, ConstructedDefaults) {
    ZRVCAM fresh;
    EXPECT_EQ(fresh.usbtype, 1);
    EXPECT_EQ(fresh.bulkinep, 0x82);
    EXPECT_EQ(fresh.bulkoutep, 0x01);
    EXPECT_EQ(fresh.intinep, 0x81u);
    EXPECT_EQ(fresh.intinlen, 4u);
    EXPECT_EQ(fresh.isreadingframe, 0);
    EXPECT_EQ(fresh.trigerflag, 0);
    EXPECT_EQ(fresh.singleframetimeout, 0u);
    EXPECT_EQ(fresh.ccdreg.Exptime, 0u);
}

}  // namespace

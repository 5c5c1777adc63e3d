// Vendor requests over the CyUSB driver and the recovery after a failure.
#include <functional>
#include <vector>

#include "CyUsbFixture.h"

namespace {

using namespace zrvtest;

using ZrvcamCyUsbVendorTest = CyUsbFixture;

TEST_F(ZrvcamCyUsbVendorTest, RequestsReachTheCameraWithTheirSetupPackets) {
    open();
    camera->setVendorAnswer(0xC2, 0, 0, {1, 2, 3});
    camera->setVendorAnswer(0xBC, 1, 4, {7, 8, 9});
    uint8_t out[2] = {0x11, 0x22};
    uint8_t reply[3] = {};
    EXPECT_EQ(cam.vendTXD(device.get(), 0xB3, out, 1), 0u);
    EXPECT_EQ(cam.vendRXD(device.get(), 0xC2, reply, 3), 0u);
    EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(cam.vendTXD_Ex(device.get(), 0xB9, 0x1234, 0x5678, out, 2), 0u);
    EXPECT_EQ(cam.vendRXD_Ex(device.get(), 0xBC, 1, 4, reply, 3), 0u);
    EXPECT_EQ(Bytes(reply, reply + 3), (Bytes{7, 8, 9}));

    std::vector<sim::LogEntry> controls = driver->log().entries(Kind::Control);
    ASSERT_EQ(controls.size(), 4u);
    const struct {
        uint8_t type, request;
        uint16_t value, index, length;
    } expected[] = {{0x40, 0xB3, 0, 0, 1}, {0xC0, 0xC2, 0, 0, 3}, {0x40, 0xB9, 0x1234, 0x5678, 2},
                    {0xC0, 0xBC, 1, 4, 3}};
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].requestType, expected[i].type) << i;
        EXPECT_EQ(controls[i].request, expected[i].request) << i;
        EXPECT_EQ(controls[i].value, expected[i].value) << i;
        EXPECT_EQ(controls[i].index, expected[i].index) << i;
        EXPECT_EQ(controls[i].length, expected[i].length) << i;
    }
    EXPECT_EQ(controls[2].data, (Bytes{0x11, 0x22}));
    EXPECT_EQ(device->ControlEndPt->timeout, 10000u);  // the control default travels as 10 s
}

struct RecoveryCase {
    const char* name;
    uint16_t vendorId, productId;
    uint8_t request;
    uint32_t answer;
    bool recovered;
};

// A failure on a camera of the recovery list beeps, resets the port and the
// control pipe and answers 0; filter-wheel codes are exempt; cameras off the
// list answer the failure.
const RecoveryCase RECOVERY_CASES[] = {
    {"0xB9 on 0xC164", 0x1618, 0xC164, 0xB9, 0, true},
    {"0xB9 on 0x007D", 0x1618, 0x007D, 0xB9, 0, true},
    {"0xB9 on 0xC601", 0x1618, 0xC601, 0xB9, 0, true},
    {"0xB9 on 0x0921", 0x1618, 0x0921, 0xB9, FAILED, false},
    {"0xB9 on another vendor", 0x04B4, 0xC164, 0xB9, FAILED, false},
    {"0xC3 on 0xC164", 0x1618, 0xC164, 0xC3, 0, false},
    {"0xD9 on 0xC164", 0x1618, 0xC164, 0xD9, 0, false},
    {"0xDA on 0x0921", 0x1618, 0x0921, 0xDA, 0, false},
};

const std::function<uint32_t(ZRVCAM&, CCyUSBDevice*, uint8_t)> FORMS[] = {
    [](ZRVCAM& c, CCyUSBDevice* d, uint8_t r) {
        uint8_t b[2] = {};
        return c.vendTXD(d, r, b, 2);
    },
    [](ZRVCAM& c, CCyUSBDevice* d, uint8_t r) {
        uint8_t b[2] = {};
        return c.vendRXD(d, r, b, 2);
    },
    [](ZRVCAM& c, CCyUSBDevice* d, uint8_t r) {
        uint8_t b[2] = {};
        return c.vendTXD_Ex(d, r, 1, 2, b, 2);
    },
    [](ZRVCAM& c, CCyUSBDevice* d, uint8_t r) {
        uint8_t b[2] = {};
        return c.vendRXD_Ex(d, r, 1, 2, b, 2);
    },
};

TEST_F(ZrvcamCyUsbVendorTest, RecoveryByProductIdAndRequest) {
    for (const RecoveryCase& c : RECOVERY_CASES) {
        for (size_t form = 0; form < std::size(FORMS); ++form) {
            SCOPED_TRACE(testing::Message() << c.name << ", form " << form);
            open(c.vendorId, c.productId);
            log.clear();
            platform::recorder::clearAll();
            driver->faults().failControl(c.request);
            EXPECT_EQ(FORMS[form](cam, device.get(), c.request), c.answer);

            std::vector<platform::recorder::BeepRecord> beeps = platform::recorder::beeps();
            EXPECT_EQ(driver->portResets(), c.recovered ? 1 : 0);
            EXPECT_EQ(count(Kind::ResetPipe, 0), c.recovered ? 1u : 0u);
            ASSERT_EQ(beeps.size(), c.recovered ? 1u : 0u);
            if (c.recovered) {
                EXPECT_EQ(beeps[0].frequency, 4000u);
                EXPECT_EQ(beeps[0].duration, 100u);
                EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendErrorRecovery|run recovery"));
                EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendErrorRecovery|ept->reset"));
            }
            const bool exempt = c.request == 0xC3 || c.request == 0xD9 || c.request == 0xDA;
            EXPECT_EQ(log.count("************vendErrorRecovery***********"), exempt ? 0u : 1u);
            EXPECT_EQ(log.count("ZORVEX|ZRVCAM|****************************************"), exempt ? 0u : 4u);
            // The camera answers the next request normally.
            EXPECT_EQ(FORMS[form](cam, device.get(), 0x42), 0u);
            device.reset();
            sim::SimBus::instance().unplugAll();
        }
    }
}

// Exactly these cameras run the vendor-request recovery.
TEST_F(ZrvcamCyUsbVendorTest, RecoveryListIsExactlyTheseProducts) {
    const uint16_t listed[] = {0x007D, 0x0205, 0x0343, 0x0411, 0x0433, 0x2021, 0x4041, 0x4043,
                               0x4201, 0x4203, 0x6061, 0xC129, 0xC164, 0xC166, 0xC168, 0xC175,
                               0xC179, 0xC184, 0xC225, 0xC248, 0xC269, 0xC291, 0xC368, 0xC36A,
                               0xC412, 0xC414, 0xC462, 0xC493, 0xC534, 0xC551, 0xC601};
    struct Case {
        uint16_t vendor, product;
        bool recovered;
    };
    std::vector<Case> cases;
    for (uint16_t product : listed) cases.push_back({0x1618, product, true});
    for (uint16_t product : {0x0921, 0xC295, 0xC413, 0x007E, 0xC603}) cases.push_back({0x1618, product, false});
    cases.push_back({0x6618, 0xC412, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.product);
        open(c.vendor, c.product);
        EXPECT_EQ(cam.vendErrorRecovery(device.get()), c.recovered ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(driver->portResets(), c.recovered ? 1 : 0);
        device.reset();
        sim::SimBus::instance().unplugAll();
    }
}

TEST_F(ZrvcamCyUsbVendorTest, FailureLinesOfTheFourForms) {
    open(0x1618, 0x0921);
    for (const auto& form : FORMS) {
        driver->faults().failControl(0x42);
        form(cam, device.get(), 0x42);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD_Ex|TXD Transfer Error CODE=0 vendcommand=42 "));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendRXD|RXD Transfer Error CODE=0 VendCommand 42 "));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD_Ex|TXD Transfer Error CODE=0 vendcommand=42"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendRXD_Ex|RXD Transfer Error CODE=0 vendcommand=42"));
}

TEST_F(ZrvcamCyUsbVendorTest, ClosedDeviceAnswersFailureAndReleasesTheLock) {
    open();
    device->Close();
    uint8_t byte = 0;
    for (const auto& form : FORMS) EXPECT_EQ(form(cam, device.get(), 0xB9), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendTXD_Ex|vendTXD_Ex dev_handle->IsOpen()"));
    EXPECT_EQ(cam.vendTXD(nullptr, 0xB3, &byte, 1), FAILED);
    EXPECT_TRUE(driver->log().entries().empty());
    EXPECT_TRUE(platform::recorder::beeps().empty());

    ASSERT_TRUE(cam.usbmutex.try_lock());
    cam.usbmutex.unlock();
    ASSERT_TRUE(device->Open(0));
    EXPECT_EQ(cam.vendTXD(device.get(), 0xB3, &byte, 1), 0u);
    EXPECT_EQ(driver->log().controls(0xB3).size(), 1u);
}

// A failed read answers the request's code in place of a value.
TEST_F(ZrvcamCyUsbVendorTest, I2CTwoReadMixesCodesAndValues) {
    open(0x1618, 0x0921);
    camera->setVendorAnswer(0xB7, 0, 0x3000, {0xFF, 0xFE});
    EXPECT_EQ(cam.I2CTwoRead(device.get(), 0x3000), 0xFFFEu);
    driver->faults().failControl(0xB7);
    EXPECT_EQ(cam.I2CTwoRead(device.get(), 0x3000), FAILED);
}

}  // namespace

// Counting, opening (descriptors, driver queries, endpoint selection),
// descriptor table errors and closing of CCyUSBDevice.
#include <gtest/gtest.h>

#include "CyTestUtil.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace cytest;
using Corruption = sim::UsbDescriptors::Corruption;

class CyDeviceTest : public CyUsbTest {};

// The standard requests Open sent, as (wValue, wLength).
std::vector<std::pair<uint16_t, uint16_t>> descriptorReads(const sim::CyUsbDriver& driver) {
    std::vector<std::pair<uint16_t, uint16_t>> reads;
    for (const sim::LogEntry& e : const_cast<sim::CyUsbDriver&>(driver).log().controls(6)) {
        reads.emplace_back(e.value, e.length);
    }
    return reads;
}

TEST_F(CyDeviceTest, OpensAUsb3Device) {
    open(true);
    const CCyUSBDevice& d = *device;
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.VendorID, kVendorId);
    EXPECT_EQ(d.ProductID, kProductId);
    EXPECT_EQ(d.usbVersion, 0x0300);
    EXPECT_EQ(d.maxPacketSize0, 512u);  // 2^9
    EXPECT_TRUE(d.bSuperSpeed);
    EXPECT_FALSE(d.bHighSpeed);
    EXPECT_EQ(d.languageId, 0x0409);
    EXPECT_EQ(d.manufacturer, "ZORVEX");
    EXPECT_EQ(d.product, "Test camera");
    EXPECT_EQ(d.serialNumber, "SN-1");
    EXPECT_EQ(d.usb20Extension.size(), 7u);
    EXPECT_EQ(d.superSpeedCapability.size(), 10u);
    EXPECT_TRUE(d.containerId.empty());
    EXPECT_EQ(d.deviceName, driver->path());
    EXPECT_NE(d.friendlyName.find("TESTCAM"), std::string::npos);
    EXPECT_NE(d.driverVersion, 0u);
    EXPECT_NE(d.usbStackVersion, 0u);
    EXPECT_NE(d.usbAddress, 0);

    ASSERT_EQ(d.configurations.size(), 1u);
    ASSERT_EQ(d.configurations[0].interfaces.size(), 1u);
    EXPECT_EQ(d.configurations[0].interfaces[0].endpoints.size(), 3u);
    ASSERT_NE(d.ControlEndPt, nullptr);
    EXPECT_EQ(d.ControlEndPt->maxPacketSize, 512u);
    ASSERT_NE(d.BulkInEndPt, nullptr);
    EXPECT_EQ(d.BulkInEndPt->address, 0x81);
    EXPECT_EQ(d.BulkInEndPt->maxPacketSize, 16384u);
    EXPECT_EQ(d.BulkInEndPt->companionBurst, 15);
    ASSERT_NE(d.BulkOutEndPt, nullptr);
    EXPECT_EQ(d.BulkOutEndPt->address, 0x01);
    ASSERT_NE(d.InterruptInEndPt, nullptr);
    EXPECT_EQ(d.InterruptInEndPt->address, 0x82);
    EXPECT_EQ(d.InterruptOutEndPt, nullptr);
    EXPECT_EQ(d.IsocInEndPt, nullptr);
    EXPECT_EQ(d.IsocOutEndPt, nullptr);

    // Device descriptor; languages, then each string twice (2 bytes, then
    // its length); the BOS (5, then the total); the configuration (9, then
    // the total): each answered with exactly what was asked.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x0100, 18}, {0x0300, 2}, {0x0300, 4}, {0x0301, 2}, {0x0301, 14}, {0x0302, 2}, {0x0302, 24},
        {0x0303, 2},  {0x0303, 10}, {0x0F00, 5}, {0x0F00, 22}, {0x0200, 9}, {0x0200, 57},
    };
    EXPECT_EQ(descriptorReads(*driver), expected);
    for (const sim::LogEntry& e : driver->log().controls(6)) EXPECT_EQ(e.bytes, e.length) << sim::describe(e);
    for (const sim::LogEntry& e : ioctls(CYIOCTL_CONTROL_TRANSFER)) {
        EXPECT_EQ(word32At(e.data, 8), 5u) << "descriptor reads time out after 5 s";
    }
    std::vector<DWORD> queries;
    for (const sim::LogEntry& e : driver->log().entries(Kind::Ioctl)) {
        if (e.code != CYIOCTL_CONTROL_TRANSFER) queries.push_back(e.code);
    }
    EXPECT_EQ(queries, (std::vector<DWORD>{CYIOCTL_DEVICE_ADDRESS, CYIOCTL_DEVICE_NAME, CYIOCTL_FRIENDLY_NAME,
                                           CYIOCTL_DRIVER_VERSION, CYIOCTL_USB_STACK_VERSION, CYIOCTL_DEVICE_SPEED,
                                           CYIOCTL_ALT_SETTING}));
}

TEST_F(CyDeviceTest, OpensAUsb2Device) {
    open(false);
    const CCyUSBDevice& d = *device;
    EXPECT_EQ(d.usbVersion, 0x0200);
    EXPECT_EQ(d.maxPacketSize0, 64u);
    EXPECT_TRUE(d.bHighSpeed);
    EXPECT_FALSE(d.bSuperSpeed);
    EXPECT_TRUE(d.usb20Extension.empty());
    EXPECT_TRUE(d.superSpeedCapability.empty());
    ASSERT_NE(d.BulkInEndPt, nullptr);
    EXPECT_EQ(d.BulkInEndPt->maxPacketSize, 512u);
    EXPECT_EQ(d.BulkInEndPt->companionBurst, 0);
    EXPECT_EQ(d.BulkOutEndPt->address, 0x01);
    EXPECT_EQ(d.InterruptInEndPt->address, 0x82);
    for (const auto& read : descriptorReads(*driver)) EXPECT_NE(read.first, 0x0F00) << "no BOS on USB 2";
}

TEST_F(CyDeviceTest, StringsArriveAsUtf8) {
    const std::string manufacturer = "Zorvex Optik \xE2\x80\x93 M\xC3\xBCnchen";  // en dash, u umlaut
    const std::string product = "Kamera \xC2\xB5 \xF0\x9F\x94\xAD";               // micro sign, telescope (a surrogate pair)
    sim::UsbDescriptors d = standardDescriptors(true);
    d.strings(manufacturer, product, std::string(200, 'S'));
    plug(d);
    CCyUSBDevice opened(nullptr, CYUSBDRV_GUID, true);
    ASSERT_TRUE(opened.IsOpen());
    EXPECT_EQ(opened.manufacturer, manufacturer);
    EXPECT_EQ(opened.product, product);
    EXPECT_EQ(opened.serialNumber, std::string(126, 'S'));  // what fits a descriptor
}

TEST_F(CyDeviceTest, TheFirstEndpointOfEachKindIsSelected) {
    struct Case {
        const char* name;
        sim::UsbDescriptors descriptors;
        uint8_t bulkIn;
        int interruptIn;  // -1: none
    };
    const Case cases[] = {
        {"stream on 0x86, a bulk status endpoint after it",
         sim::UsbDescriptors::usb3().bulkIn(0x86).bulkOut(0x01).bulkIn(0x81), 0x86, -1},
        {"status endpoint listed first", sim::UsbDescriptors::usb3().interruptIn(0x81).bulkIn(0x82).bulkOut(0x01),
         0x82, 0x81},
        {"USB 2, two interrupt endpoints", sim::UsbDescriptors::usb2().bulkIn(0x82).interruptIn(0x83).interruptIn(0x81),
         0x82, 0x83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimBus::instance().unplugAll();
        camera.reset();
        ASSERT_NE(plug(c.descriptors), nullptr);
        CCyUSBDevice d(nullptr, CYUSBDRV_GUID, true);
        ASSERT_TRUE(d.IsOpen());
        ASSERT_NE(d.BulkInEndPt, nullptr);
        EXPECT_EQ(d.BulkInEndPt->address, c.bulkIn);
        if (c.interruptIn < 0) {
            EXPECT_EQ(d.InterruptInEndPt, nullptr);
        } else {
            ASSERT_NE(d.InterruptInEndPt, nullptr);
            EXPECT_EQ(d.InterruptInEndPt->address, c.interruptIn);
        }
        EXPECT_EQ(d.FindEndPoint(c.bulkIn), d.BulkInEndPt);
    }
}

TEST_F(CyDeviceTest, DescriptorTableErrorsShowTheirMessageBox) {
    const char* const bosText = "Please correct firmware BOS descriptor table";
    const char* const configText = "Please correct firmware descriptor table";
    struct Case {
        Corruption corruption;
        bool usb3;
        const char* text;  // null: opens
    };
    const Case cases[] = {
        {Corruption::BosType, true, bosText},
        {Corruption::BosZeroLength, true, bosText},
        {Corruption::BosOverrun, true, bosText},
        {Corruption::BosShortTotal, true, bosText},
        {Corruption::BosTruncated, true, bosText},
        {Corruption::BosTruncated, false, nullptr},  // USB 2: no BOS is read
        {Corruption::ConfigType, true, configText},
        {Corruption::ConfigZeroLength, true, configText},
        {Corruption::ConfigOverrun, true, configText},
        {Corruption::ConfigShortTotal, true, configText},
        {Corruption::ConfigTruncated, true, configText},
        {Corruption::ConfigZeroLength, false, configText},
        {Corruption::ConfigTruncated, false, configText},
        {Corruption::None, true, nullptr},
    };
    std::shared_ptr<sim::CyUsbDriver> usb3 = plug(standardDescriptors(true));
    auto usb3Camera = camera;
    camera.reset();
    std::shared_ptr<sim::CyUsbDriver> usb2 = plug(standardDescriptors(false));
    auto usb2Camera = camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corruption));
        SCOPED_TRACE(c.usb3 ? "USB 3" : "USB 2");
        platform::recorder::clearAll();
        (c.usb3 ? usb3Camera : usb2Camera)->corruptDescriptors(c.corruption);
        CCyUSBDevice d(nullptr, CYUSBDRV_GUID, false);
        bool opened = d.Open(c.usb3 ? 0 : 1);
        std::vector<platform::recorder::MessageBoxRecord> boxes = platform::recorder::messageBoxes();
        if (c.text == nullptr) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_FALSE(d.IsOpen());
        EXPECT_EQ(d.driverHandle, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(d.configurations.empty());
        EXPECT_EQ(d.ControlEndPt, nullptr);
        EXPECT_EQ(d.BulkInEndPt, nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, c.text == bosText ? "Wrong BOS Descriptor" : "Wrong Device Configuration");
        EXPECT_EQ(boxes[0].type, MB_OK);
        (c.usb3 ? usb3Camera : usb2Camera)->corruptDescriptors(Corruption::None);
    }
}

TEST_F(CyDeviceTest, AFailedDescriptorTransferIsNoTableError) {
    plug(standardDescriptors(true));
    struct Case {
        const char* name;
        uint16_t stalled;  // wValue of the GET_DESCRIPTOR that stalls
        bool opens;
    };
    const Case cases[] = {
        {"device descriptor", 0x0100, false},
        {"BOS", 0x0F00, false},
        {"configuration", 0x0200, false},
        {"a string is optional", 0x0301, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::recorder::clearAll();
        camera->stalledDescriptor = c.stalled;
        CCyUSBDevice d(nullptr, CYUSBDRV_GUID, false);
        EXPECT_EQ(d.Open(0), c.opens);
        EXPECT_EQ(d.IsOpen(), c.opens);
        EXPECT_TRUE(platform::recorder::messageBoxes().empty());
        if (c.opens) {
            EXPECT_TRUE(d.manufacturer.empty());
            EXPECT_EQ(d.product, "Test camera");
        }
    }
}

TEST_F(CyDeviceTest, CountsThePresentDevices) {
    CCyUSBDevice d(nullptr, CYUSBDRV_GUID, false);
    EXPECT_EQ(d.CountDevices(), 0);
    EXPECT_FALSE(d.Open(0));
    EXPECT_FALSE(d.IsOpen());

    plug(standardDescriptors(true));
    EXPECT_EQ(d.CountDevices(), 1);
    ASSERT_NE(plug(standardDescriptors(false), 0x0921), nullptr);
    EXPECT_EQ(d.CountDevices(), 2);

    ASSERT_TRUE(d.Open(1));
    EXPECT_EQ(d.deviceNumber, 1);
    EXPECT_EQ(d.ProductID, 0x0921);
    ASSERT_TRUE(d.Open(0));  // closes the other first
    EXPECT_EQ(d.ProductID, kProductId);
    EXPECT_FALSE(d.Open(2));
    EXPECT_FALSE(d.IsOpen());

    // Other interface classes are not counted.
    CCyUSBDevice other(nullptr, GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, false);
    EXPECT_EQ(other.CountDevices(), 0);
}

TEST_F(CyDeviceTest, FindEndPointAnswersNullForWhatIsNotThere) {
    open(true);
    EXPECT_EQ(device->FindEndPoint(0), device->ControlEndPt.get());
    EXPECT_EQ(device->FindEndPoint(0x81), device->BulkInEndPt);
    EXPECT_EQ(device->FindEndPoint(0x01), device->BulkOutEndPt);
    EXPECT_EQ(device->FindEndPoint(0x82), device->InterruptInEndPt);
    EXPECT_EQ(device->FindEndPoint(0x02), nullptr);
    EXPECT_EQ(device->FindEndPoint(0x86), nullptr);

    test::LogCapture log;
    ASSERT_TRUE(device->Close());
    EXPECT_EQ(device->FindEndPoint(0), nullptr);
    EXPECT_EQ(device->FindEndPoint(0x81), nullptr);
    EXPECT_TRUE(log.contains("Failed to find endpoint."));
}

TEST_F(CyDeviceTest, CloseIsIdempotentAndNeverThrows) {
    open(true);
    ASSERT_TRUE(device->Close());
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->BulkInEndPt, nullptr);
    EXPECT_EQ(device->ControlEndPt, nullptr);
    EXPECT_TRUE(device->configurations.empty());
    EXPECT_TRUE(device->Close());

    // A handle closed behind the object's back: logged, false, no exception.
    ASSERT_TRUE(device->Open(0));
    ASSERT_TRUE(CloseHandle(device->driverHandle));
    test::LogCapture log;
    EXPECT_FALSE(device->Close());
    EXPECT_TRUE(log.contains("Failed to close handle to driver."));
    EXPECT_FALSE(device->IsOpen());
    EXPECT_TRUE(device->Close());

    // Requests on a closed device fail without reaching the driver.
    EXPECT_FALSE(device->ResetDevice());
    EXPECT_EQ(driver->portResets(), 0);
}

// Exposes the notification tokens a window makes the device register.
class WindowedDevice : public CCyUSBDevice {
public:
    using CCyUSBDevice::CCyUSBDevice;
    HDEVNOTIFY interfaceToken() const { return interfaceNotification_; }
    HDEVNOTIFY handleToken() const { return handleNotification_; }
};

TEST_F(CyDeviceTest, WindowNotificationsAreReleasedByCloseAndTheDestructor) {
    plug(standardDescriptors(true));
    int window = 0;
    HDEVNOTIFY interfaceToken = nullptr;
    {
        WindowedDevice d(&window, CYUSBDRV_GUID, true);
        ASSERT_TRUE(d.IsOpen());
        interfaceToken = d.interfaceToken();
        HDEVNOTIFY handleToken = d.handleToken();
        ASSERT_NE(interfaceToken, nullptr);
        ASSERT_NE(handleToken, nullptr);
        EXPECT_TRUE(d.Close());
        EXPECT_FALSE(UnregisterDeviceNotification(handleToken)) << "Close released it";
        ASSERT_TRUE(d.Open(0));
        EXPECT_NE(d.handleToken(), nullptr);
    }
    EXPECT_FALSE(UnregisterDeviceNotification(interfaceToken)) << "the destructor released it";
}

}  // namespace

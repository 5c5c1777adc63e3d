#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "tests/support/LogCapture.h"
#include "zorvex.h"

namespace fwtest {
namespace {

constexpr uint32_t kLoadAddress = 0x40000000;
constexpr uint32_t kEntry = 0x40000100;

class DownloadExportTest : public FirmwareTest {
protected:
    std::string goodImage() { return writeImage("fw.img", ramImage({{kLoadAddress, image_}}, kEntry)); }
    // A running camera on the CyUSB driver.
    std::shared_ptr<sim::SimDevice> plugCamera(uint16_t vendor, uint16_t product) {
        auto camera = std::make_shared<sim::UsbCamera>(vendor, product);
        camera->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(0x81));
        std::shared_ptr<sim::SimDevice> device = sim::CyUsbDriver::plug("camera", camera);
        EXPECT_NE(device, nullptr);
        return device;
    }
    const Bytes image_ = pattern(2500, 0x21);
};

TEST_F(DownloadExportTest, NoMatchingBootLoaderIsAnErrorAndSendsNothing) {
    test::LogCapture log;
    auto loader = plugLoader(kLoaderVendor, 0x0F31);
    auto camera = plugCamera(kLoaderVendor, kLoaderProduct);  // same ids, but running firmware
    const std::string path = goodImage();

    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, path.c_str()), ZORVEX_ERROR);
    EXPECT_TRUE(vendorRequests(deviceOf(loader)).empty());
    std::vector<sim::LogEntry> asked = vendorRequests(camera);
    ASSERT_EQ(asked.size(), 1u) << "only the boot-loader check, which the camera stalls";
    EXPECT_EQ(asked[0].requestType, 0xC0);
    EXPECT_EQ(asked[0].request, 0xA0);
    EXPECT_TRUE(log.contains("ZORVEX|ZORVEX|DownloadFX3FirmWare|no boot loader took the firmware"));

    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, nullptr), ZORVEX_ERROR);
    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, missingPath().c_str()), ZORVEX_ERROR);
}

TEST_F(DownloadExportTest, LoadsTheMatchingBootLoaderAndLeavesOtherDevicesAlone) {
    auto other = plugCamera(0x1618, 0xC164);
    auto loader = plugLoader();
    const std::string path = goodImage();

    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, path.c_str()), ZORVEX_SUCCESS);
    EXPECT_TRUE(vendorRequests(other).empty());
    EXPECT_EQ(loader->ram(kLoadAddress, image_.size()), image_);
    EXPECT_EQ(loader->entryAddress(), kEntry);
    EXPECT_TRUE(eventually([&] { return loader->cameraDevice() != nullptr; }));
}

TEST_F(DownloadExportTest, EveryMatchingBootLoaderGetsTheFirmware) {
    auto first = plugLoader();
    auto second = plugLoader();
    const std::string path = goodImage();

    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, path.c_str()), ZORVEX_SUCCESS);
    for (const auto& loader : {first, second}) {
        EXPECT_EQ(loader->ram(kLoadAddress, image_.size()), image_);
        EXPECT_TRUE(eventually([&] { return loader->cameraDevice() != nullptr; }));
    }
    // The last index goes first: a loaded controller comes back as a camera
    // at the end of the list, so the indices still to visit stay put however
    // soon it restarts.
    std::vector<sim::LogEntry> toFirst = vendorRequests(deviceOf(first));
    std::vector<sim::LogEntry> toSecond = vendorRequests(deviceOf(second));
    ASSERT_FALSE(toFirst.empty());
    ASSERT_FALSE(toSecond.empty());
    EXPECT_LE(toSecond.back().timeMs, toFirst.front().timeMs);
}

TEST_F(DownloadExportTest, FailedDownloadIsReportedAsAnError) {
    test::LogCapture log;
    auto loader = plugLoader();
    loader->alterRamReadBacks(1000);
    const std::string path = goodImage();

    EXPECT_EQ(DownloadFX3FirmWare(kLoaderVendor, kLoaderProduct, path.c_str()), ZORVEX_ERROR);
    EXPECT_FALSE(loader->entryAddress().has_value());
    EXPECT_TRUE(log.contains("ZORVEX|ZORVEX|DownloadFX3FirmWare|device 0 result 1"));
}

}  // namespace
}  // namespace fwtest

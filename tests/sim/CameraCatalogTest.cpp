#include "sim/CameraCatalog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SimTestUtil.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/PcieCard.h"
#include "sim/bus/UsbCamera.h"
#include "sim/bus/WinUsbDevice.h"
#include "transport/OldDriverDevice.h"
#include "zorvex_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CameraCatalogTest : public simtest::BusTest {};

sim::UsbCamera& cameraOf(const std::shared_ptr<sim::SimDevice>& device) {
    auto* winUsb = dynamic_cast<sim::WinUsbDevice*>(device.get());
    EXPECT_NE(winUsb, nullptr);
    return dynamic_cast<sim::UsbCamera&>(winUsb->function());
}

// The serial block as the library asks for it.
Bytes serialOverWinUsb(const std::shared_ptr<sim::SimDevice>& device) {
    HANDLE file = simtest::openPath(device->path());
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    Bytes serial(16, 0xEE);
    ULONG n = 0;
    EXPECT_TRUE(WinUsb_Initialize(file, &usb));
    EXPECT_TRUE(WinUsb_ControlTransfer(usb, WINUSB_SETUP_PACKET{0xC0, 0xCA, 16, 16, 16}, serial.data(), 16, &n,
                                       nullptr));
    EXPECT_EQ(n, 16u);
    WinUsb_Free(usb);
    CloseHandle(file);
    return serial;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(CameraCatalogTest, EveryOlderWinUsbModelWithATypeIsPluggedUnderItsClass) {
    int simulated = 0;
    for (const char* model : OLD_DRIVER_MODELS) {
        SCOPED_TRACE(model);
        uint32_t type = GetOldDriverCamType(model);
        if (type == 0xFFFFFFFFu) continue;
        ASSERT_TRUE(sim::hasSimulatedCamera(type));
        std::shared_ptr<sim::SimDevice> device = sim::plugCamera(type, "");
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->name(), model);
        EXPECT_EQ(simtest::listPaths(GetOldDriverGuid(model)), std::vector<std::string>{device->path()});
        sim::UsbCamera& camera = cameraOf(device);
        EXPECT_EQ(camera.vendorId(), 0x1618);
        auto* winUsb = dynamic_cast<sim::WinUsbDevice*>(device.get());
        ASSERT_NE(winUsb, nullptr);
        EXPECT_NE(camera.inEndpoint(winUsb->bulkInPipe()), nullptr);
        ++simulated;
    }
    EXPECT_EQ(simulated, 14);
    EXPECT_FALSE(sim::hasSimulatedCamera(0xFFFFFFFFu));
    EXPECT_FALSE(sim::hasSimulatedCamera(12345));
    EXPECT_EQ(sim::plugCamera(12345, ""), nullptr);
}

TEST_F(CameraCatalogTest, SerialIsKeptOnTheModel) {
    std::shared_ptr<sim::SimDevice> device = sim::plugCamera(400, "0123456789abcdefA");
    ASSERT_NE(device, nullptr);
    const Bytes expected = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xFA, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(cameraOf(device).serial(), expected);
    EXPECT_EQ(serialOverWinUsb(device), expected);

    // Without a serial, each camera gets its own.
    std::shared_ptr<sim::SimDevice> first = sim::plugCamera(891, "");
    std::shared_ptr<sim::SimDevice> second = sim::plugCamera(891, "");
    EXPECT_NE(cameraOf(first).serial(), cameraOf(second).serial());
    EXPECT_EQ(cameraOf(first).serial().size(), 16u);

    EXPECT_EQ(sim::plugCamera(400, "12G4"), nullptr);
    EXPECT_EQ(sim::plugCamera(400, std::string(33, '1')), nullptr);
}

TEST_F(CameraCatalogTest, PlugFromListSkipsUnknownAndMalformedEntries) {
    testing::internal::CaptureStderr();
    int plugged = sim::plugFromList(" 400 : 0A1B ,9999, abc,\t891,, 893:, 1006:zz ,-5,:12, 613");
    std::vector<std::string> errors = lines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(plugged, 3);

    std::vector<std::shared_ptr<sim::SimDevice>> devices = sim::SimBus::instance().devices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->name(), "ZRVK15");
    EXPECT_EQ(devices[1]->name(), "ZRVK15L");
    EXPECT_EQ(devices[2]->name(), "ZRVK64");
    Bytes serial(16, 0);
    serial[0] = 0x0A;
    serial[1] = 0x1B;
    EXPECT_EQ(cameraOf(devices[0]).serial(), serial);

    ASSERT_EQ(errors.size(), 6u);  // 9999, abc, "893:", 1006:zz, -5, :12
    for (const std::string& line : errors) EXPECT_EQ(line.rfind("ZORVEX_SIM: ", 0), 0u) << line;
    EXPECT_NE(errors[0].find("9999"), std::string::npos);
    EXPECT_NE(errors[1].find("abc"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(sim::plugFromList(""), 0);
    EXPECT_EQ(sim::plugFromList(" , ,"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// CyUSB cameras answer who they are: the sub-model block at both indexes
// the host asks with, the serial, and a firmware date in their controller's
// layout. PCIe cameras come on a card of their own.
TEST_F(CameraCatalogTest, CyUsbAndPcieModelsCarryTheirIdentification) {
    EXPECT_EQ(sim::plugFromList("4049:0a, 1712899587:01, 3010"), 3);
    std::vector<std::shared_ptr<sim::SimDevice>> devices = sim::SimBus::instance().devices();
    ASSERT_EQ(devices.size(), 3u);

    struct Expected {
        const char* name;
        uint16_t productId;
        Bytes subModel;
        Bytes firmware;
    };
    const Expected expected[] = {
        {"CYUSB 1618:C179", 0xC179, {1, 0}, {24, 3, 15}},  // the USB3 camera firmware's date
        {"CYUSB 1618:0931", 0x0931, {6, 1}, {0x3C, 1, 0}},  // year 19 in 4 bits, month 12, day 1
    };
    for (int i = 0; i < 2; ++i) {
        const Expected& e = expected[i];
        const std::shared_ptr<sim::SimDevice>& device = devices[i == 0 ? 0 : 2];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(device->name(), e.name);
        auto& camera = dynamic_cast<sim::UsbCamera&>(dynamic_cast<sim::CyUsbDriver&>(*device).function());
        EXPECT_EQ(camera.productId(), e.productId);
        for (uint16_t index : {8, 16}) {
            Bytes answer(16, 0xEE);
            sim::SetupPacket setup{0xC0, 0xCA, 0, index, 16};
            EXPECT_EQ(camera.control(setup, answer.data()).length, 16u);
            EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 2), e.subModel);
        }
        Bytes date(10, 0xEE);
        camera.control(sim::SetupPacket{0xC0, 0xC2, 0, 0, 10}, date.data());
        EXPECT_EQ(Bytes(date.begin(), date.begin() + 3), e.firmware);
    }
    EXPECT_EQ(dynamic_cast<sim::UsbCamera&>(dynamic_cast<sim::CyUsbDriver&>(*devices[0]).function()).serial()[0], 0x0A);

    auto* card = dynamic_cast<sim::PcieCard*>(devices[1].get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->channels(), 3);
    EXPECT_NE(card->camera(0), nullptr);
}

TEST_F(CameraCatalogTest, ExportsControlTheBusAndSurviveBadArguments) {
    EXPECT_EQ(ZSIM_DeviceCount(), 0u);
    char text[256] = "untouched";
    EXPECT_EQ(ZSIM_DeviceDescription(0, text, sizeof text), -1);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(ZSIM_PlugCamera(12345, nullptr), -1);
    EXPECT_EQ(ZSIM_PlugCamera(400, "not hex"), -1);
    EXPECT_EQ(ZSIM_PlugCamera(400, nullptr), 0);
    EXPECT_EQ(ZSIM_PlugCamera(1006, "ab"), 0);
    EXPECT_EQ(ZSIM_DeviceCount(), 2u);

    std::string full = sim::SimBus::instance().devices()[1]->name() + " " +
                       sim::SimBus::instance().devices()[1]->path();
    ASSERT_EQ(ZSIM_DeviceDescription(1, text, sizeof text), 0);
    EXPECT_EQ(text, full);
    EXPECT_EQ(full.rfind("VISK81E ", 0), 0u);

    char small[6];
    std::fill(std::begin(small), std::end(small), 'x');
    ASSERT_EQ(ZSIM_DeviceDescription(1, small, 5), 0);
    EXPECT_STREQ(small, "VISK");
    EXPECT_EQ(small[5], 'x');  // nothing past the given size
    char one = 'x';
    ASSERT_EQ(ZSIM_DeviceDescription(0, &one, 1), 0);
    EXPECT_EQ(one, '\0');

    EXPECT_EQ(ZSIM_DeviceDescription(0, nullptr, 10), -1);
    EXPECT_EQ(ZSIM_DeviceDescription(0, text, 0), -1);
    EXPECT_EQ(ZSIM_DeviceDescription(0xFFFFFFFFu, text, sizeof text), -1);

    // One device pulled out: the next moves down to its index.
    EXPECT_EQ(ZSIM_UnplugCamera(2), -1);
    EXPECT_EQ(ZSIM_UnplugCamera(0), 0);
    EXPECT_EQ(ZSIM_DeviceCount(), 1u);
    ASSERT_EQ(ZSIM_DeviceDescription(0, text, sizeof text), 0);
    EXPECT_EQ(text, full);
    EXPECT_EQ(ZSIM_UnplugCamera(1), -1);

    ZSIM_UnplugAll();
    EXPECT_EQ(ZSIM_DeviceCount(), 0u);
    ZSIM_UnplugAll();
}

// Outside programs read what a device was asked through the request log:
// the n-th transfer of one request code, its data cut to their buffer.
TEST_F(CameraCatalogTest, ExportedRequestLogReadsOneRequestCode) {
    ASSERT_EQ(ZSIM_PlugCamera(400, nullptr), 0);
    sim::RequestLog& log = sim::SimBus::instance().devices()[0]->log();
    log.clear();
    auto control = [](uint8_t request, uint16_t value, uint16_t index, Bytes data) {
        sim::LogEntry e{sim::LogEntry::Kind::Control};
        e.request = request;
        e.value = value;
        e.index = index;
        e.data = std::move(data);
        return e;
    };
    log.add(control(0xC0, 0, 3, {0x10}));
    log.add(control(0xB9, 7, 0, {}));
    log.add(control(0xC0, 1, 2, {0x21, 0x22, 0x23}));

    uint16_t value = 0, index = 0;
    uint8_t data[2] = {0xAA, 0xAA};
    EXPECT_EQ(ZSIM_ControlRequest(0, 0xC0, 1, &value, &index, data, sizeof data), 2);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Bytes(data, data + 2), (Bytes{0x21, 0x22}));
    EXPECT_EQ(ZSIM_ControlRequest(0, 0xC0, 0, nullptr, &index, nullptr, 8), 0) << "no buffer, no bytes";
    EXPECT_EQ(index, 3);

    EXPECT_EQ(ZSIM_ControlRequest(0, 0xC0, 2, &value, &index, data, sizeof data), -1);
    EXPECT_EQ(ZSIM_ControlRequest(0, 0xC5, 0, &value, &index, data, sizeof data), -1);
    EXPECT_EQ(ZSIM_ControlRequest(1, 0xC0, 0, &value, &index, data, sizeof data), -1);
}

}  // namespace

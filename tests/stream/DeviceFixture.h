// A simulated camera behind the simulated CyUSB driver, opened through
// CCyUSBDevice and bound to record 0 as the open code binds it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "StreamTestUtil.h"
#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/UsbCamera.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"

namespace streamtest {

constexpr uint32_t kRecord = 0;
constexpr uint8_t kStreamEndpoint = 0x81;
// Longest a condition may take on a loaded machine (platform milliseconds).
constexpr double kPatienceMs = 60000;

// Polls until the condition holds or patience runs out (platform time, and
// as much real time up to the floor).
inline bool eventually(const std::function<bool()>& condition, double patienceMs = kPatienceMs) {
    return test::waitFor(condition, patienceMs);
}

class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    // Stops what runs, unplugs the camera and clears the record.
    void close() {
        CYDEV& d = cydev[kRecord];
        if (d.Live.load() != 0 && device) StopAsyQCamLive(device.get());
        stream.reset();  // stops feeding the endpoint
        UsbStreamReader* r = reader();
        QUsbStopReadRawData(r);
        QUsbStopReadRawDataSingle(r);
        ResetEvent(r->abortEvent);
        r->device = nullptr;
        device.reset();
        sim::SimBus::instance().unplugAll();
        clearRecord(kRecord);
        platform::clock::setScale(1);
        platform::recorder::clearAll();
    }

    // Plugs a camera of the product (or the one given), opens it and binds
    // it to the record.
    void open(uint16_t product, std::shared_ptr<sim::UsbCamera> made = nullptr) {
        camera = made ? std::move(made) : std::make_shared<sim::UsbCamera>(kVendor, product);
        camera->setDescriptors(sim::UsbDescriptors::usb3().bulkIn(kStreamEndpoint).bulkOut(0x01));
        driver = sim::CyUsbDriver::plug("STREAMCAM", camera);
        ASSERT_NE(driver, nullptr);
        device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        ASSERT_TRUE(device->Open(0));
        ASSERT_NE(device->BulkInEndPt, nullptr);
        CYDEV& d = cydev[kRecord];
        d.handle = device.get();
        d.vid = kVendor;
        d.pid = product;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        ASSERT_TRUE(InitTransfer(device.get()));
    }

    UsbStreamReader* reader() { return &cydev[kRecord].streamreader; }
    sim::InEndpoint& endpoint() { return *camera->inEndpoint(kStreamEndpoint); }
    size_t pending() {
        driver->worker().drain();
        return driver->pendingTransfers(kStreamEndpoint);
    }

    std::shared_ptr<sim::UsbCamera> camera;
    std::shared_ptr<sim::CyUsbDriver> driver;
    std::unique_ptr<CCyUSBDevice> device;
    std::unique_ptr<sim::FrameStream> stream;
    test::LogCapture log;
};

}  // namespace streamtest

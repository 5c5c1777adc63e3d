// A ZRVCAM in front of a simulated camera on the CyUSB driver, opened through
// CCyUSBDevice the way the scan opens it: streaming bulk IN 0x81, bulk OUT
// 0x01, interrupt IN 0x82 (the temperature sensor).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/UsbCamera.h"
#include "tests/cyapi/CyTestUtil.h"
#include "tests/support/LogCapture.h"
#include "transport/ZRVCAM.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "ZrvTest.h"

namespace zrvtest {

class CyUsbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clock::setScale(TIME_SCALE);
        platform::recorder::clearAll();
    }

    void TearDown() override {
        device.reset();
        sim::SimBus::instance().unplugAll();
    }

    void open(uint16_t vendorId = 0x1618, uint16_t productId = 0xC164) {
        camera = std::make_shared<sim::UsbCamera>(vendorId, productId);
        camera->setDescriptors(cytest::standardDescriptors(true));
        driver = sim::CyUsbDriver::plug("ZRVCAMTEST", camera);
        ASSERT_NE(driver, nullptr);
        device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        ASSERT_TRUE(device->Open(0));
        driver->log().clear();
        cam.usbtype = 1;
        cam.bulkinep = 0x81;
        cam.intinep = 0x82;
    }

    size_t count(sim::LogEntry::Kind kind, uint8_t endpoint) const {
        size_t n = 0;
        for (const sim::LogEntry& e : driver->log().entries(kind)) n += e.endpoint == endpoint;
        return n;
    }

    ZRVCAM cam;
    test::LogCapture log;
    std::shared_ptr<sim::UsbCamera> camera;
    std::shared_ptr<sim::CyUsbDriver> driver;
    std::unique_ptr<CCyUSBDevice> device;
};

}  // namespace zrvtest

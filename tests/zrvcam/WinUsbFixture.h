// A ZRVCAM in front of a simulated camera on its WinUSB driver, opened the
// way the library opens it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "platform/win32.h"
#include "sim/bus/UsbCamera.h"
#include "sim/bus/WinUsbDevice.h"
#include "tests/sim/SimTestUtil.h"
#include "tests/support/LogCapture.h"
#include "transport/ZRVCAM.h"
#include "ZrvTest.h"

namespace zrvtest {

class WinUsbFixture : public simtest::BusTest {
protected:
    void SetUp() override {
        platform::clock::setScale(TIME_SCALE);
        platform::recorder::clearAll();
        plug();
    }

    void plug() {
        camera = std::make_shared<sim::UsbCamera>(0x1618, 0x0E01);
        in = &camera->addInEndpoint(bulkInPipe);
        device = std::make_shared<sim::WinUsbDevice>("ZRVCAMTEST", camera, bulkInPipe);
        file = simtest::openPath(sim::SimBus::instance().plug(simtest::testGuid(40), device));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WinUsb_Initialize(file, &usb)) << GetLastError();
        cam.usbtype = 2;
        cam.bulkinep = bulkInPipe;
        cam.intinep = bulkInPipe;
    }

    void TearDown() override {
        if (usb != nullptr) WinUsb_Free(usb);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        simtest::BusTest::TearDown();
    }

    // The data of every vendor OUT request of the code, in order.
    std::vector<Bytes> sent(uint8_t request) const {
        std::vector<Bytes> blocks;
        for (const sim::UsbCamera::OutRequest& r : camera->outRequests()) {
            if (r.request == request) blocks.push_back(r.data);
        }
        return blocks;
    }

    // The WinUSB device serves one bulk-IN pipe: the counted reads' or the
    // temperature sensor's.
    uint8_t bulkInPipe = 0x82;
    ZRVCAM cam;
    test::LogCapture log;
    std::shared_ptr<sim::UsbCamera> camera;
    sim::InEndpoint* in = nullptr;
    std::shared_ptr<sim::WinUsbDevice> device;
    HANDLE file = INVALID_HANDLE_VALUE;
    WINUSB_INTERFACE_HANDLE usb = nullptr;
};

}  // namespace zrvtest

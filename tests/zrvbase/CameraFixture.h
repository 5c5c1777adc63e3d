// A test camera in device record 0 in front of a simulated camera on WinUSB:
// its vendor requests and bulk transfers reach the simulated device, and the
// record carries the handle, ids and state the exports and the reader use.
#pragma once

#include <memory>

#include "core/CYDEV.h"
#include "tests/zrvbase/TestCamera.h"
#include "tests/zrvcam/WinUsbFixture.h"
#include "transport/CMOSDLL.h"

namespace zrvbasetest {

constexpr uint32_t RECORD = 0;

class CameraFixture : public zrvtest::WinUsbFixture {
protected:
    void SetUp() override {
        zrvtest::WinUsbFixture::SetUp();
        base->usbtype = ZORVEX_USBTYPE_WINUSB;
        base->bulkinep = bulkInPipe;
        base->intinep = bulkInPipe;  // the device's one IN pipe also carries the sensor reads
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        CYDEV& d = record();
        d.handle = usb;
        d.qcam = base.get();
        d.bustype = ZORVEX_USBTYPE_WINUSB;
        d.ioType = ZORVEX_USBTYPE_WINUSB;
        d.vid = camera->vendorId();
        d.pid = camera->productId();
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
    }

    void TearDown() override {
        StopAsyQCamLive(usb);  // nothing to do unless a test left the reader running
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        base.reset();
        zrvtest::WinUsbFixture::TearDown();
    }

    static CYDEV& record() { return cydev[RECORD]; }

    // Vendor OUT requests of one code as the device saw them.
    std::vector<sim::LogEntry> controls(uint8_t request) const { return device->log().controls(request); }

    std::unique_ptr<TestCamera> base = std::make_unique<TestCamera>();
};

}  // namespace zrvbasetest

// A recording camera in device record 0 in front of a simulated camera on
// WinUSB, as a scan leaves a found camera: its vendor requests reach the
// simulated device, the rest of its operations are recorded.
#pragma once

#include <memory>

#include "core/CYDEV.h"
#include "tests/accessory/RecordingCamera.h"
#include "tests/zrvcam/WinUsbFixture.h"
#include "zorvex.h"

namespace accessorytest {

constexpr uint32_t RECORD = 0;

class AccessoryFixture : public zrvtest::WinUsbFixture {
protected:
    void SetUp() override {
        zrvtest::WinUsbFixture::SetUp();
        qcam->usbtype = ZORVEX_USBTYPE_WINUSB;
        qcam->expectedHandle = usb;
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        CYDEV& d = record();
        d.handle = usb;
        d.qcam = qcam.get();
        d.bustype = ZORVEX_USBTYPE_WINUSB;
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
    }

    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        qcam.reset();
        zrvtest::WinUsbFixture::TearDown();
    }

    static CYDEV& record() { return cydev[RECORD]; }
    zorvex_handle* handle() const { return static_cast<zorvex_handle*>(usb); }

    std::unique_ptr<RecordingCamera> qcam = std::make_unique<RecordingCamera>();
};

}  // namespace accessorytest

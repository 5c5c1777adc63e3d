// The amplifier control of the one camera that also switches it in its FPGA:
// the requests a simulated WinUSB camera receives.
#include <sstream>

#include "core/CYDEV.h"
#include "tests/capture/ScriptCamera.h"
#include "tests/zrvcam/WinUsbFixture.h"

namespace {

using capturetest::ScriptCamera;

class Ampv : public zrvtest::WinUsbFixture {
protected:
    void SetUp() override {
        zrvtest::WinUsbFixture::SetUp();
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        camera0.usbtype = ZORVEX_USBTYPE_WINUSB;
        CYDEV& d = cydev[0];
        d.handle = usb;
        d.qcam = &camera0;
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
    }
    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
        zrvtest::WinUsbFixture::TearDown();
    }

    // "request value index [data]" of each vendor OUT request since the last call.
    std::vector<std::string> requests() {
        std::vector<std::string> lines;
        const auto fresh = camera->outRequests(seen);
        for (const sim::UsbCamera::OutRequest& r : fresh) {
            std::ostringstream line;
            line << std::hex << int(r.request) << ' ' << r.value << ' ' << r.index;
            for (uint8_t b : r.data) line << ' ' << int(b);
            lines.push_back(line.str());
        }
        seen += fresh.size();
        return lines;
    }

    ScriptCamera camera0;
    size_t seen = 0;
};

TEST_F(Ampv, SwitchesTheFpgaOfItsCamera) {
    auto* h = static_cast<zorvex_handle*>(usb);
    const struct {
        uint16_t pid;
        double value;
        std::vector<std::string> sent;
    } rows[] = {
        {0x4201, 1.0, {"f1 0 0 1", "b9 0 24"}},
        {0x4201, 2.0, {"f1 0 0 0", "b9 1 24"}},
        {0x4201, 3.0, {"f1 0 0 0"}},
        {0x4200, 1.0, {"f1 0 0 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        cydev[0].pid = row.pid;
        log.clear();
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_AMPV, row.value), 0u);
        EXPECT_EQ(requests(), row.sent);
        EXPECT_EQ(log.count("ZORVEX|ZORVEX|SetZORVEXParam|ZRVK32 CONTROL_AMPV"), row.pid == 0x4201 ? 1u : 0u);
        EXPECT_EQ(log.count("ZORVEX|ZORVEX|SetZORVEXParam|CONTROL_AMPV"), 1u);
    }
}

}  // namespace

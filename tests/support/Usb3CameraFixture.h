// A USB3 camera object in device record 0 in front of a simulated USB3
// camera on the CyUSB driver, bound the way the scan and open bind it, with
// the frame reads the capture exports make.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ZRVBASE.h"
#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "core/CYDEV.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/support/FramePattern.h"
#include "tests/support/LogCapture.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace usb3sim {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t RECORD = 0;
// Longest a condition may take on a loaded machine (platform milliseconds).
constexpr double PATIENCE_MS = 120000;

inline bool eventually(const std::function<bool()>& condition, double patienceMs = PATIENCE_MS) {
    const double end = platform::clock::nowMs() + patienceMs;
    while (!condition()) {
        if (platform::clock::nowMs() > end) return false;
        Sleep(1);
    }
    return true;
}

using test::Picture;

class Usb3CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clock::setScale(1);
        platform::recorder::clearAll();
    }

    void TearDown() override {
        CYDEV& d = cydev[RECORD];
        // The stop's deadline is platform time: sped up, it could pass before
        // the I/O thread ends, which still writes the queue freed below.
        platform::clock::setScale(1);
        if (device) {
            for (int attempt = 0; attempt < 3 && StopAsyQCamLive(device.get()) == 0xFFFFFFFFu; ++attempt) {
            }
        }
        EXPECT_EQ(d.ioThreadRunning.load(), 0) << "the stream's I/O thread ended";
        UsbStreamReader* r = &d.streamreader;
        QUsbStopReadRawData(r);
        QUsbStopReadRawDataSingle(r);
        r->device = nullptr;
        ReleaseAsyQCamBuffer(RECORD);
        ResetDeviceRecord(RECORD);
        d.imagequeue.Free();
        d.asyncio = nullptr;
        camera.reset();
        device.reset();
        sim::SimBus::instance().unplugAll();
        simcam.reset();
        platform::clock::setScale(1);
    }

    // Plugs the simulated camera and binds `object` to record 0 with its
    // frame queue and buffers; answers the object.
    template <class C>
    C* plug(std::unique_ptr<C> object, std::shared_ptr<sim::Usb3Camera> simulated, int32_t type = 0) {
        simcam = std::move(simulated);
        simcam->setSerial({0x12, 0x34});
        driver = sim::CyUsbDriver::plug("USB3CAM", simcam);
        EXPECT_NE(driver, nullptr);
        device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        EXPECT_TRUE(device->Open(0));
        C* typed = object.get();
        camera = std::move(object);
        camera->camtype = type;
        camera->isfx3 = 1;
        camera->usbtype = ZORVEX_USBTYPE_CYUSB;
        camera->is_superspeed = device->bSuperSpeed ? 1 : 0;
        camera->IsColor = camera->IsChipHasFunction(CAM_ISCOLOR) == 0 ? 1 : 0;
        CYDEV& d = cydev[RECORD];
        ResetDeviceRecord(RECORD);
        d.handle = device.get();
        d.qcam = camera.get();
        d.vid = simcam->vendorId();
        d.pid = simcam->productId();
        d.bustype = ZORVEX_USBTYPE_CYUSB;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        EXPECT_TRUE(InitTransfer(device.get()));
        EXPECT_TRUE(d.imagequeue.Initialize((camera->ccdimagew + 100) * (camera->ccdimageh + 100) * 4));
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
        EXPECT_EQ(camera->AllocImageBuffers(), 0u);
        driver->log().clear();
        return typed;
    }

    void* handle() { return device.get(); }

    // FPGA writes (request 0xB9) as (register, value) pairs, in order.
    std::vector<std::pair<uint16_t, uint16_t>> fpgaWrites() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::LogEntry& e : driver->log().controls(0xB9)) out.emplace_back(e.index, e.value);
        return out;
    }

    // Bytes of each bulk IN transfer on the stream endpoint that completed
    // (cancelled ones left out).
    std::vector<uint32_t> bulkReads() const {
        std::vector<uint32_t> out;
        for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::BulkIn)) {
            if (e.endpoint == 0x81 && e.status == 0) out.push_back(e.bytes);
        }
        return out;
    }

    void clearChangeFlags() {
        for (auto* flag : {&camera->isexposureupdate, &camera->isgainupdate, &camera->iswbupdate,
                           &camera->isoffsetupdate, &camera->isbitsupdate, &camera->isspeedupdate,
                           &camera->isresolutionupdate, &camera->isusbtrafficupdate}) {
            *flag = 0;
        }
    }

    // The live-frame read of the capture export, polled until a frame is
    // delivered; counts the frames the class dropped on the way.
    uint32_t readLive(Picture* p, int* skipped = nullptr) {
        p->data.assign(camera->GetChipMemoryLength(), 0);
        uint32_t result = ZORVEX_ERROR;
        const bool done = eventually([&] {
            result = camera->GetLiveFrame(handle(), &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            if (result != 0 && result != ZORVEX_ERROR && skipped != nullptr) ++*skipped;
            return result == 0;
        });
        if (done) clearChangeFlags();
        return done ? result : ZORVEX_ERROR;
    }

    // The single-frame read of the capture export: reads until a frame
    // comes, discarding badframenum good frames first.
    uint32_t readSingle(Picture* p, double patienceMs = PATIENCE_MS) {
        p->data.assign(camera->GetChipMemoryLength(), 0);
        uint32_t good = 0;
        uint32_t result = ZORVEX_ERROR;
        const bool done = eventually([&] {
            result = camera->GetSingleFrame(handle(), &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            return result == 0 && ++good > camera->badframenum;
        }, patienceMs);
        clearChangeFlags();
        return done ? result : ZORVEX_ERROR;
    }

    // The frame number whose pixels the picture carries: every sample (i, j)
    // must equal expect(i, j, n). -1 when no frame made so far matches.
    int64_t frameOf(const Picture& p, const test::SampleRule& expect) const {
        return test::frameOf(p, simcam->framesMade(), expect);
    }

    // The value sensor register `first` (and the `bytes` - 1 after it) of
    // bank `bank` (0xB8 wValue) holds in the simulated camera.
    uint32_t sensor(uint16_t bank, uint16_t first, int bytes) const {
        return simcam->registers().sensorValue(bank, first, bytes);
    }

    // Vendor OUT requests of one code as the driver saw them.
    std::vector<sim::LogEntry> controls(uint8_t request) const { return driver->log().controls(request); }

    test::LogCapture log;
    std::shared_ptr<sim::Usb3Camera> simcam;
    std::shared_ptr<sim::CyUsbDriver> driver;
    std::unique_ptr<CCyUSBDevice> device;
    std::unique_ptr<ZRVBASE> camera;
};

}  // namespace usb3sim

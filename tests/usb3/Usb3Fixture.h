// A USB3 camera model object in device record 0, in front of its simulated
// camera on the CyUSB driver, bound the way the scan and open bind it, with
// the frame reads the capture exports make. Usb3Test is the one for the
// 1920 x 1200 family.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cameras/usb3/ZRVG3K28Models.h"
#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "sdk/CYDEV.h"
#include "sim/CyUsbDriver.h"
#include "sim/K28Camera.h"
#include "sim/PixelCode.h"
#include "sim/SimBus.h"
#include "tests/support/LogCapture.h"
#include "transport/CMOSDLL.h"
#include "transport/QUSB.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace usb3test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t RECORD = 0;
constexpr uint32_t FAILED = 0xFFFFFFFFu;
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

inline std::unique_ptr<ZRVG3K28BASE> makeModel(uint32_t type) {
    switch (type) {
        case 4001: return std::make_unique<ZRVG3K28M>();
        case 4002: return std::make_unique<ZRVG3K28C>();
        case 4004: return std::make_unique<ZRVK28M>();
        case 4005: return std::make_unique<ZRVK28C>();
        default: return nullptr;
    }
}

// A delivered picture.
struct Picture {
    uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    Bytes data;
    uint32_t sample(uint32_t x, uint32_t y) const {
        const size_t i = size_t(y) * width + x;
        return bpp == 8 ? data[i] : uint32_t(data[2 * i] | data[2 * i + 1] << 8);
    }
};

// What a sample of sensor position (x, y) in frame n is on the wire, after
// the library fixed its byte order: 8-bit, or 12 significant bits at the
// top of 16.
inline uint32_t sensorSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits) {
    return bits == 8 ? sim::pixel8(x, y, n) : sim::pixelMsb(x, y, n, 12);
}

// Software binning sums the block and saturates.
inline uint32_t binnedSample(uint32_t x, uint32_t y, uint32_t n, uint32_t bits, uint32_t bin) {
    uint32_t sum = 0;
    for (uint32_t b = 0; b < bin; ++b)
        for (uint32_t a = 0; a < bin; ++a) sum += sensorSample(x + a, y + b, n, bits);
    const uint32_t max = bits == 8 ? 0xFF : 0xFFFF;
    return std::min(sum, max);
}

// What sample (i, j) of a picture is in frame n.
using SampleRule = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;

// The frame number whose pixels the picture carries: every sample (i, j)
// must equal expect(i, j, n). -1 when none of the `made` frames matches.
inline int64_t frameOf(const Picture& p, uint32_t made, const SampleRule& expect) {
    for (uint32_t n = made; n-- > 0;) {
        bool all = true;
        for (uint32_t j = 0; j < p.height && all; ++j)
            for (uint32_t i = 0; i < p.width && all; ++i) all = p.sample(i, j) == expect(i, j, n);
        if (all) return n;
    }
    return -1;
}

// `Camera` is the model class (or its family base); a fixture of a family
// says how to build the simulated camera and the model object of a type.
template <class Camera>
class Usb3CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clock::setScale(1);
        platform::recorder::clearAll();
    }

    void TearDown() override {
        CYDEV& d = record();
        if (device) StopAsyQCamLive(device.get());
        UsbStreamReader* r = &d.streamreader;
        QUsbStopReadRawData(r);
        QUsbStopReadRawDataSingle(r);
        r->device = nullptr;
        ReleaseAsyQCamBuffer(RECORD);
        ResetDeviceRecord(RECORD);
        d.imagequeue.Free();
        d.asyncio = nullptr;
        cam.reset();
        device.reset();
        sim::SimBus::instance().unplugAll();
        simcam.reset();
        platform::clock::setScale(1);
    }

    virtual std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) = 0;
    virtual std::unique_ptr<Camera> modelObject(uint32_t type) = 0;

    // Plugs the simulated camera of the type, opens it and binds the model
    // object to record 0 as the factory, the scan and the open do.
    void plug(uint32_t type) {
        simcam = simulatedCamera(type);
        ASSERT_NE(simcam, nullptr);
        simcam->setSerial({0x12, 0x34});
        driver = sim::CyUsbDriver::plug(std::to_string(type), simcam);
        ASSERT_NE(driver, nullptr);
        device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        ASSERT_TRUE(device->Open(0));
        cam = modelObject(type);
        ASSERT_NE(cam, nullptr);
        cam->camtype = static_cast<int32_t>(type);
        cam->isfx3 = 1;
        cam->usbtype = ZORVEX_USBTYPE_CYUSB;
        cam->is_superspeed = device->bSuperSpeed ? 1 : 0;
        cam->IsColor = cam->IsChipHasFunction(CAM_ISCOLOR) == 0 ? 1 : 0;
        CYDEV& d = record();
        ResetDeviceRecord(RECORD);
        d.handle = device.get();
        d.qcam = cam.get();
        d.vid = simcam->vendorId();
        d.pid = simcam->productId();
        d.bustype = ZORVEX_USBTYPE_CYUSB;
        d.ioType = ZORVEX_USBTYPE_CYUSB;
        d.asyncio = &d.streamreader;
        ASSERT_TRUE(InitTransfer(device.get()));
        ASSERT_TRUE(d.imagequeue.Initialize((cam->ccdimagew + 100) * (cam->ccdimageh + 100) * 4));
        d.status = CAMERA_ONLINE;
        d.isopen = 1;
        ASSERT_EQ(cam->AllocImageBuffers(), 0u);
        driver->log().clear();
    }

    void open(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(plug(type));
        ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    }

    void* handle() { return device.get(); }
    static CYDEV& record() { return cydev[RECORD]; }

    // Vendor OUT requests of one code as the driver saw them.
    std::vector<sim::LogEntry> controls(uint8_t request) const { return driver->log().controls(request); }

    // The value the sensor register holds (0xB8 with wValue `bank`).
    uint32_t sensor(uint16_t bank, uint16_t first, int bytes) const {
        return simcam->registers().sensorValue(bank, first, bytes);
    }

    void clearChangeFlags() {
        for (auto* flag : {&cam->isexposureupdate, &cam->isgainupdate, &cam->iswbupdate, &cam->isoffsetupdate,
                           &cam->isbitsupdate, &cam->isspeedupdate, &cam->isresolutionupdate,
                           &cam->isusbtrafficupdate}) {
            *flag = 0;
        }
    }

    // The single-frame read of the capture export: reads until a frame
    // comes, discarding badframenum good frames first.
    uint32_t readSingle(Picture* p, double patienceMs = PATIENCE_MS) {
        p->data.assign(cam->GetChipMemoryLength(), 0);
        uint32_t good = 0;
        uint32_t result = FAILED;
        const bool done = eventually([&] {
            result = cam->GetSingleFrame(handle(), &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            if (result != 0) return false;
            return ++good > cam->badframenum;
        }, patienceMs);
        clearChangeFlags();
        return done ? result : FAILED;
    }

    // The live-frame read of the capture export, polled until a frame is
    // delivered; counts the frames the class dropped on the way.
    uint32_t readLive(Picture* p, int* skipped = nullptr) {
        p->data.assign(cam->GetChipMemoryLength(), 0);
        uint32_t result = FAILED;
        const bool done = eventually([&] {
            result = cam->GetLiveFrame(handle(), &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            if (result != 0 && result != FAILED && skipped != nullptr) ++*skipped;
            return result == 0;
        });
        if (done) clearChangeFlags();
        return done ? result : FAILED;
    }

    int64_t frameOf(const Picture& p, const SampleRule& expect) const {
        return usb3test::frameOf(p, simcam->framesMade(), expect);
    }

    test::LogCapture log;
    std::shared_ptr<sim::Usb3Camera> simcam;
    std::shared_ptr<sim::CyUsbDriver> driver;
    std::unique_ptr<CCyUSBDevice> device;
    std::unique_ptr<Camera> cam;
};

class Usb3Test : public Usb3CameraTest<ZRVG3K28BASE> {
protected:
    std::shared_ptr<sim::Usb3Camera> simulatedCamera(uint32_t type) override { return sim::makeK28Camera(type); }
    std::unique_ptr<ZRVG3K28BASE> modelObject(uint32_t type) override { return makeModel(type); }
};

}  // namespace usb3test

// A camera of the uncooled sensor families as a capture program meets it:
// plugged on the simulated bus, found by a scan, opened by its id and
// initialised, then driven through the C API alone. The tests only look
// behind the API at the simulated camera (its frame count, frame period and
// request log), to tell which frame a picture came from.
#pragma once

#include <memory>
#include <string>

#include "sim/bus/CyUsbDriver.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/usb3sensors/SensorFixture.h"

namespace sensorcapture {

using sensortest::Region;
using usb3test::Picture;

class SensorCapture : public capturetest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // The scan builds the camera's own class, not the capture tests' script.
        RegisterTestModelClass(capturetest::SCRIPT_TYPE, nullptr);
        platform::clock::setScale(1);  // the simulated sensor keeps its real frame rate
    }

    void TearDown() override {
        if (h != nullptr) {
            EXPECT_EQ(CloseZORVEX(h), 0u);
        }
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        CaptureFixture::TearDown();
    }

    // Scan, id, open and init of one plugged camera of the type; its id
    // must begin with `prefix`.
    void openCamera(uint32_t type, const std::string& prefix) {
        driver = std::dynamic_pointer_cast<sim::CyUsbDriver>(sim::plugCamera(type, "0123"));
        ASSERT_NE(driver, nullptr);
        simcam = dynamic_cast<sim::Usb3Camera*>(&driver->function());
        ASSERT_NE(simcam, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        char id[ZORVEX_ID_LENGTH] = {};
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        ASSERT_EQ(std::string(id).rfind(prefix, 0), 0u) << id;
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(InitZORVEX(h), 0u);
    }

    void setUpFrame(uint32_t bits, uint32_t bin, const Region& r) {
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    }

    uint32_t readSingle(Picture* p) {
        p->data.assign(GetZORVEXMemLength(h), 0);
        return GetZORVEXSingleFrame(h, &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
    }

    // Polls until a live frame is delivered; counts the answers that said
    // a frame was read and dropped.
    uint32_t readLive(Picture* p, int* skipped = nullptr) {
        p->data.assign(GetZORVEXMemLength(h), 0);
        uint32_t result = ZORVEX_ERROR;
        const bool done = usb3test::eventually([&] {
            result = GetZORVEXLiveFrame(h, &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            if (result != 0 && result != ZORVEX_ERROR && skipped != nullptr) ++*skipped;
            return result == 0;
        });
        return done ? result : ZORVEX_ERROR;
    }

    // The frame the picture of `bits`-bit samples binned from sensor pixel
    // (x0, y0) came from; -1 (and a failure) when none of the camera's did.
    int64_t expectSensor(const Picture& p, uint32_t bits, uint32_t significant, uint32_t bin, uint32_t x0,
                         uint32_t y0) const {
        EXPECT_EQ(p.bpp, bits);
        EXPECT_EQ(p.channels, 1u);
        const int64_t n = usb3test::frameOf(p, simcam->framesMade(),
                                            sensortest::binnedSensor(bits, significant, bin, x0, y0));
        EXPECT_GE(n, 0) << "no frame of the camera matches the picture";
        return n;
    }

    zorvex_handle* h = nullptr;
    std::shared_ptr<sim::CyUsbDriver> driver;
    sim::Usb3Camera* simcam = nullptr;  // the driver's function
};

}  // namespace sensorcapture

// One camera of the 1920 x 1200 family on the simulated bus, driven through
// the C API alone, the way a capture program drives it: scan, id, open,
// init, then the exports. The simulated camera stays reachable so that tests
// can compare the delivered pixels with the coordinate pattern it sent and
// read its request log, registers, cooler and wheel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/CameraCatalog.h"
#include "sim/CyUsbDriver.h"
#include "sim/PixelCode.h"
#include "sim/Usb3Camera.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/usb3/Usb3Fixture.h"
#include "zorvex.h"

namespace k28api {

using Bytes = std::vector<uint8_t>;
using capturetest::CallbackRecorder;
using usb3test::binnedSample;
using usb3test::Picture;

constexpr uint32_t MODELS[] = {4001, 4002, 4004, 4005};
constexpr uint32_t NOT_AVAILABLE = ZORVEX_ERROR;
// Longest a frame may take on a loaded machine, in real milliseconds.
constexpr int PATIENCE_MS = 120000;

inline bool cooled(uint32_t type) { return type == 4004 || type == 4005; }
inline bool colour(uint32_t type) { return type == 4002 || type == 4005; }
inline std::string typeName(const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); }

// A region in binned pixels.
struct Region {
    uint32_t x, y, xsize, ysize;
};

class K28Api : public capturetest::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        platform::clock::setScale(1);  // the simulated sensor keeps its real frame rate
    }

    void TearDown() override {
        if (h != nullptr) {
            EXPECT_EQ(CloseZORVEX(h), 0u);
        }
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        simcam = nullptr;
        device.reset();
        CaptureFixture::TearDown();
    }

    // Plugs a camera of the type, lets a scan find it and opens and programs
    // it by the id the scan gave.
    void openType(uint32_t type) {
        device = std::dynamic_pointer_cast<sim::CyUsbDriver>(sim::plugCamera(type, "0A1B2C"));
        ASSERT_NE(device, nullptr);
        simcam = dynamic_cast<sim::Usb3Camera*>(&device->function());
        ASSERT_NE(simcam, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
    }

    // Depth, binning and region, as a capture program sets them up.
    void setUp(uint32_t bits, uint32_t bin, const Region& r) {
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    }

    uint32_t singleFrame(Picture* p) {
        p->data.assign(GetZORVEXMemLength(h), 0);
        return GetZORVEXSingleFrame(h, &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
    }

    // Polls until a live frame is delivered; counts the frames the camera
    // dropped on the way (answered with their byte count).
    uint32_t liveFrame(Picture* p, int* skipped = nullptr) {
        p->data.assign(GetZORVEXMemLength(h), 0);
        uint32_t result = ZORVEX_ERROR;
        const bool done = CallbackRecorder::waitFor([&] {
            result = GetZORVEXLiveFrame(h, &p->width, &p->height, &p->bpp, &p->channels, p->data.data());
            if (result != 0 && result != ZORVEX_ERROR && skipped != nullptr) ++*skipped;
            return result == 0;
        }, PATIENCE_MS);
        return done ? result : ZORVEX_ERROR;
    }

    // The number of the camera's frame whose pixels the picture carries,
    // where every sample (i, j) must be expect(i, j, n); -1 when none is.
    int64_t frameOf(const Picture& p, const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& expect,
                    size_t skipBytes = 0) const {
        for (uint32_t n = simcam->framesMade(); n-- > 0;) {
            bool all = true;
            for (uint32_t j = 0; j < p.height && all; ++j)
                for (uint32_t i = 0; i < p.width && all; ++i)
                    all = (size_t(j) * p.width + i) * p.bpp / 8 < skipBytes || p.sample(i, j) == expect(i, j, n);
            if (all) return n;
        }
        return -1;
    }

    // The picture is the binned sensor from (x0, y0) on, of one frame.
    int64_t expectSensor(const Picture& p, uint32_t bin, uint32_t x0, uint32_t y0, size_t skipBytes = 0) const {
        const uint32_t bits = p.bpp;
        const int64_t n = frameOf(
            p, [&](uint32_t i, uint32_t j, uint32_t f) { return binnedSample(x0 + i * bin, y0 + j * bin, f, bits, bin); },
            skipBytes);
        EXPECT_GE(n, 0) << "no frame of the camera matches the picture";
        return n;
    }

    // Vendor requests of one code the camera received since the open.
    std::vector<sim::LogEntry> controls(uint8_t request) const { return device->log().controls(request); }

    std::shared_ptr<sim::CyUsbDriver> device;
    sim::Usb3Camera* simcam = nullptr;
    char id[ZORVEX_ID_LENGTH] = {};
    zorvex_handle* h = nullptr;
};

// The same for each of the four models.
class K28EachModel : public K28Api, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        K28Api::SetUp();
        ASSERT_NO_FATAL_FAILURE(openType(GetParam()));
    }
};

}  // namespace k28api

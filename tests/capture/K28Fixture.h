// A camera model of the 1920 x 1200 family in front of its simulated camera,
// found by a scan and opened through the C API alone, and the checks of what
// a frame read delivered.
#pragma once

#include <memory>
#include <vector>

#include "sim/bus/CyUsbDriver.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/support/FramePattern.h"
#include "tests/capture/CaptureFixture.h"

namespace capturetest {

constexpr uint32_t K28_MONO = 4001;

class K28Fixture : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(plugAndOpen());
    }

    void TearDown() override {
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        EXPECT_EQ(numdev.load(), 0u);
        CaptureFixture::TearDown();
    }

    // Plugs the simulated camera (always with the same serial), then starts
    // the library, scans, opens and initialises it as a capture program does.
    void plugAndOpen() {
        h = openStreamingCamera(K28_MONO);
        ASSERT_NE(h, nullptr);
        buffer.assign(GetZORVEXMemLength(h), 0);
        ASSERT_FALSE(buffer.empty());
    }

    // The samples of the delivered 8-bit w x ht region are the sensor's,
    // from (x0, y0), all of one frame the camera made.
    bool regionMatches(uint32_t x0, uint32_t y0) const {
        const test::Picture p{w, ht, 8, 1, std::vector<uint8_t>(buffer.begin(), buffer.begin() + size_t(w) * ht)};
        const auto& camera = dynamic_cast<sim::Usb3Camera&>(std::static_pointer_cast<sim::CyUsbDriver>(plugged)->function());
        return test::frameOf(p, camera.framesMade(), test::binnedSensor(8, 8, 1, x0, y0)) >= 0;
    }

    zorvex_handle* h = nullptr;
    std::vector<uint8_t> buffer;
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
};

}  // namespace capturetest

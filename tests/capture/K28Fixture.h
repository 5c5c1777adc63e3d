// A camera model of the 1920 x 1200 family in front of its simulated camera,
// found by a scan and opened through the C API alone, and the checks of what
// a frame read delivered.
#pragma once

#include <memory>
#include <vector>

#include "sim/bus/PixelCode.h"
#include "tests/capture/CaptureFixture.h"

namespace capturetest {

constexpr uint32_t K28_MONO = 4001;

class K28Fixture : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        platform::clock::setScale(1);  // the simulated sensor keeps its real frame rate
        ASSERT_NO_FATAL_FAILURE(plugAndOpen());
    }

    void TearDown() override {
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        EXPECT_EQ(numdev.load(), 0u);
        CaptureFixture::TearDown();
    }

    // Plugs the simulated camera (always with the same serial), then starts
    // the library, scans and opens it as a capture program does.
    void plugAndOpen() {
        device = sim::plugCamera(K28_MONO, "01");
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        char id[ZORVEX_ID_LENGTH] = {};
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(InitZORVEX(h), 0u);
        buffer.assign(GetZORVEXMemLength(h), 0);
        ASSERT_FALSE(buffer.empty());
    }

    // The samples of the delivered 8-bit region are the sensor's, from
    // (x0, y0), all of one frame (known modulo 256 by its first sample).
    bool regionMatches(uint32_t x0, uint32_t y0) const {
        for (uint32_t n = 0; n < 256; ++n) {
            if (buffer[0] == sim::pixel8(x0, y0, n)) return regionOfFrame(x0, y0, n);
        }
        return false;
    }

    bool regionOfFrame(uint32_t x0, uint32_t y0, uint32_t n) const {
        for (uint32_t y = 0; y < ht; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                if (buffer[size_t(y) * w + x] != sim::pixel8(x0 + x, y0 + y, n)) return false;
            }
        }
        return true;
    }

    std::shared_ptr<sim::SimDevice> device;
    zorvex_handle* h = nullptr;
    std::vector<uint8_t> buffer;
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
};

}  // namespace capturetest

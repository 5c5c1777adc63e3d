// Reading the frame into the host's buffer, sample by sample, and aborting
// a readout from another thread.
#include <thread>

#include "X2Fixture.h"

namespace x2test {
namespace {

constexpr uint16_t UNTOUCHED = 0xEEEE;
constexpr size_t GUARD = 64;  // samples after the host's buffer that must stay untouched

// The host's image buffer with guard samples behind it.
struct HostImage {
    HostImage(int width, int height) : width(width), height(height), samples(size_t(width) * height + GUARD, UNTOUCHED) {}
    int rowBytes() const { return width * 2; }
    uint16_t at(int x, int y) const { return samples[size_t(y) * size_t(width) + size_t(x)]; }
    bool guardIntact() const {
        for (size_t i = size_t(width) * height; i < samples.size(); ++i) {
            if (samples[i] != UNTOUCHED) return false;
        }
        return true;
    }
    int width, height;
    std::vector<uint16_t> samples;
};

class Readout : public X2Test {
protected:
    // Exposes the sub-frame at the bin and reads it into a host buffer of
    // the sub-frame's size.
    int readSubFrame(int bin, int left, int top, int width, int height, HostImage& image) {
        int chipWidth = 0, chipHeight = 0;
        camera->CCGetChipSize(0, 0, bin, bin, false, chipWidth, chipHeight);
        if (expose(1.0, left, top, width, height) != 0) return -1;
        return camera->CCReadoutImage(0, 0, image.width, image.height, image.rowBytes(), image.samples.data());
    }

    void linkRotating() {
        FakeCamera fake = fullCamera("ZRVK24-5");
        fake.width = 40;
        fake.height = 30;
        sdk.add(fake);
        create();
        record.settings["ZRVK24-5"] = {{"Selected Device", "ZRVK24-5"}, {"Rotate", "1"}};
        camera->LoadAllOptions("ZRVK24-5");
        ASSERT_EQ(camera->CCEstablishLink(0), 0);
    }
};

TEST_F(Readout, FullFrameAndSubFrameArriveSampleBySample) {
    link();
    const struct {
        int bin, left, top, width, height;
    } cases[] = {{1, 0, 0, 64, 48}, {2, 0, 0, 32, 24}, {1, 10, 5, 20, 12}, {2, 3, 4, 7, 9}, {4, 15, 11, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bin " << c.bin << " at " << c.left << "," << c.top << " " << c.width
                                          << "x" << c.height);
        HostImage image(c.width, c.height);
        ASSERT_EQ(readSubFrame(c.bin, c.left, c.top, c.width, c.height, image), 0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(image.at(x, y), pixelCode(uint32_t(c.left + x), uint32_t(c.top + y), 16)) << x << "," << y;
            }
        }
        EXPECT_TRUE(image.guardIntact());
    }
    EXPECT_TRUE(sdk.logged("X2Camera::CCReadoutImage() request: 1 x 1 x 16 x 1. "));
    EXPECT_TRUE(sdk.logged("X2Camera::CCReadoutImage() result : 1 x 1 x 16 x 1 192. "));
}

TEST_F(Readout, RotatedFramesArriveTransposed) {
    linkRotating();
    // The host sees the 40 x 30 chip as 30 x 40.
    const struct {
        int left, top, width, height;
    } cases[] = {{0, 0, 30, 40}, {2, 3, 5, 11}, {29, 39, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        HostImage image(c.width, c.height);
        ASSERT_EQ(readSubFrame(1, c.left, c.top, c.width, c.height, image), 0);
        // Host row i, column j is camera column top + i, camera row left + j.
        for (int i = 0; i < c.height; ++i) {
            for (int j = 0; j < c.width; ++j) {
                ASSERT_EQ(image.at(j, i), pixelCode(uint32_t(c.top + i), uint32_t(c.left + j), 16)) << i << "," << j;
            }
        }
        EXPECT_TRUE(image.guardIntact());
    }
    EXPECT_TRUE(sdk.logged("Rotate90"));
}

TEST_F(Readout, EightBitFramesAreWidenedIntoTheHighByte) {
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated);
        camera.reset();
        sdk.reset();
        test::resetPluginProcessState();
        if (rotated) {
            linkRotating();
        } else {
            link();
        }
        sdk.camera(0).frameBits = 8;
        HostImage image(6, 5);
        ASSERT_EQ(readSubFrame(1, 2, 1, 6, 5, image), 0);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const uint32_t cameraX = rotated ? uint32_t(1 + y) : uint32_t(2 + x);
                const uint32_t cameraY = rotated ? uint32_t(2 + x) : uint32_t(1 + y);
                ASSERT_EQ(image.at(x, y), uint16_t(pixelCode(cameraX, cameraY, 8) << 8)) << x << "," << y;
            }
        }
        EXPECT_TRUE(image.guardIntact());
    }
}

TEST_F(Readout, AFrameOfAnotherSizeIsCopiedWhereItOverlaps) {
    link();
    const struct {
        uint32_t width, height;
    } delivered[] = {{18, 10}, {30, 20}, {20, 5}, {5, 30}};
    for (const auto& d : delivered) {
        SCOPED_TRACE(::testing::Message() << d.width << "x" << d.height);
        sdk.camera(0).frameSize = std::make_pair(d.width, d.height);
        HostImage image(20, 12);
        ASSERT_EQ(readSubFrame(1, 3, 2, 20, 12, image), 0);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = uint32_t(x) < d.width && uint32_t(y) < d.height;
                // The delivered frame is d.width wide: its sample (x, y) codes
                // region column x, row y.
                ASSERT_EQ(image.at(x, y), inside ? pixelCode(uint32_t(3 + x), uint32_t(2 + y), 16) : UNTOUCHED)
                    << x << "," << y;
            }
        }
        EXPECT_TRUE(image.guardIntact());
    }
    EXPECT_TRUE(sdk.logged("X2Camera::CCReadoutImage() got 5 x 30 for a 20 x 12 sub-frame "));
}

TEST_F(Readout, RotationNeedsTheExactSize) {
    linkRotating();
    sdk.camera(0).frameSize = std::make_pair(11u, 6u);
    HostImage image(5, 11);
    EXPECT_EQ(readSubFrame(1, 2, 3, 5, 11, image), x2::ERR_CMDFAILED);
    for (uint16_t sample : image.samples) ASSERT_EQ(sample, UNTOUCHED);
}

TEST_F(Readout, NeverWritesPastTheHostsBuffer) {
    link();
    // A host buffer of 10 rows for a 64 x 48 frame, and one whose rows are
    // shorter than the frame's.
    const struct {
        int height, rowBytes;
    } hosts[] = {{10, 128}, {48, 100}, {0, 128}, {48, -2}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(::testing::Message() << h.height << " rows of " << h.rowBytes);
        const size_t capacity = h.height > 0 && h.rowBytes > 0 ? size_t(h.height) * size_t(h.rowBytes) / 2 : 0;
        std::vector<uint16_t> host(capacity + GUARD, UNTOUCHED);
        ASSERT_EQ(expose(1.0, 0, 0, 64, 48), 0);
        ASSERT_EQ(camera->CCReadoutImage(0, 0, 64, h.height, h.rowBytes, host.data()), 0);
        for (size_t i = 0; i < host.size(); ++i) {
            ASSERT_EQ(host[i], i < capacity ? pixelCode(uint32_t(i % 64), uint32_t(i / 64), 16) : UNTOUCHED) << i;
        }
    }
}

TEST_F(Readout, FailedOrOversizedFramesLeaveTheHostBufferAlone) {
    FakeCamera fake = fullCamera();
    fake.memLength = 64 * 48 * 2;
    link(fake);
    HostImage image(64, 48);
    sdk.camera(0).frameResult = 0xFFFFFFFFu;
    EXPECT_EQ(readSubFrame(1, 0, 0, 64, 48, image), x2::ERR_CMDFAILED);
    EXPECT_TRUE(sdk.logged("X2Camera::CCReadoutImage() error: ERR_CMDFAILED, end... "));
    // A reported size larger than the buffer the frame was read into.
    sdk.camera(0).frameResult = 0;
    sdk.camera(0).frameSize = std::make_pair(64u, 49u);
    EXPECT_EQ(readSubFrame(1, 0, 0, 64, 48, image), x2::ERR_CMDFAILED);
    for (uint16_t sample : image.samples) ASSERT_EQ(sample, UNTOUCHED);
    EXPECT_EQ(camera->CCReadoutImage(0, 0, 64, 48, 128, nullptr), x2::ERR_CMDFAILED);
}

TEST_F(Readout, UnlinkedAnswersNoLink) {
    create();
    HostImage image(4, 4);
    EXPECT_EQ(camera->CCReadoutImage(0, 0, 4, 4, 8, image.samples.data()), x2::ERR_NOLINK);
    EXPECT_TRUE(sdk.logged("  ERR_NOLINK "));
}

// The readout holds the host mutex while it waits for the frame; an abort
// from another thread must still reach the camera and end it.
TEST_F(Readout, AbortFromAnotherThreadEndsAWaitingReadout) {
    link();
    sdk.camera(0).holdFrameUntilCancel = true;
    ASSERT_EQ(expose(1.0, 0, 0, 64, 48), 0);
    HostImage image(64, 48);
    std::atomic<int> readResult{-1};
    std::thread host([&] {
        readResult = camera->CCReadoutImage(0, 0, 64, 48, 128, image.samples.data());
    });
    while (sdk.count("GetZORVEXSingleFrame") == 0) std::this_thread::yield();
    EXPECT_EQ(camera->CCEndExposure(0, 0, true, false), 0);
    host.join();
    EXPECT_EQ(readResult.load(), x2::ERR_CMDFAILED);
    EXPECT_TRUE(sdk.logged("X2Camera::CCEndExposure() was aborted... "));
    EXPECT_FALSE(services->mutex->held());

    // The next exposure works.
    sdk.camera(0).holdFrameUntilCancel = false;
    ASSERT_EQ(expose(1.0, 0, 0, 64, 48), 0);
    ASSERT_EQ(camera->CCReadoutImage(0, 0, 64, 48, 128, image.samples.data()), 0);
    EXPECT_EQ(image.at(63, 47), pixelCode(63, 47, 16));
    // An end without abort cancels nothing.
    sdk.clearCalls();
    EXPECT_EQ(camera->CCEndExposure(0, 0, false, false), 0);
    EXPECT_TRUE(sdk.calls().empty());
}

}  // namespace
}  // namespace x2test

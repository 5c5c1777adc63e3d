// One camera of each family that streams: pulled right after a delivered
// live frame, with more frames sent behind it, the camera delivers none of
// them after the pull. (PulledCameraTest.cpp pulls after a pause.)
#include <string>

#include "tests/alltypes/RegionTable.h"

namespace {

// The library's clock while the pull and the reads after it run: slow, so
// that they come within one look's interval of the frame before.
constexpr double SLOW_SCALE = 0.01;
constexpr int READS_AFTER = 5;

class PullAfterAFrame : public RegionTable {
protected:
    // Waits until the camera has sent frames behind the one delivered.
    void framesBehind() {
        const uint32_t made = framesMade();
        EXPECT_TRUE(test::waitFor([&] { return framesMade() >= made + 3; }, test::CAMERA_PATIENCE_MS));
    }

    // Pulled at once; every read after it fails (what a failed read leaves
    // in the buffer is not the caller's to use).
    void pullAndRead() {
        uint8_t* buffer = frameBuffer();
        ASSERT_EQ(ZSIM_UnplugCamera(0), 0);
        for (int i = 0; i < READS_AFTER; ++i) {
            uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
            const uint32_t read = GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer);
            EXPECT_EQ(read, ZORVEX_ERROR) << "read " << i << " after the pull delivered a " << w << " x " << ht
                                          << " frame";
        }
        platform::clock::setScale(row().clockScale);
    }
};

TEST_P(PullAfterAFrame, LiveFrameQueuedBeforeThePullIsNotDelivered) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(initIn(ZORVEX_STREAM_LIVE));
    const Region r{7, 5, 33, 21};
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    framesBehind();
    platform::clock::setScale(SLOW_SCALE);
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(pullAndRead());
}

// A USB3 sensor camera, two cooled ones, a USB2 one and a PCIe one.
INSTANTIATE_TEST_SUITE_P(Families, PullAfterAFrame,
                         ::testing::ValuesIn(tableRowsOf({4001u, 4071u, 4064u, 3002u, 1712899587u})), tableRowName);

}  // namespace

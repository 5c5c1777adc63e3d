// A live read that a setter's answer overtakes delivers no frame of the
// settings before: the read took its frame under the stream lock, let the
// lock go, and a gain change answered before the read looked again. The
// simulated driver holds the read at its look whether the camera is still
// there, which comes between the two, while the change is made.
#include <atomic>
#include <thread>

#include "sim/camera/FrameTimes.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/support/Wait.h"

namespace {

constexpr uint32_t K28M = 4001;
constexpr double LIVE_US = 10000;
constexpr int ROUNDS = 5;
constexpr double READ_PATIENCE_MS = 20000;

class LiveChangeOvertakesThreaded : public test::CameraApiFixture {
protected:
    // Reads until a frame comes: the read's look whether the camera is
    // there is then fresh, and the next read goes to the camera's frame
    // without another.
    void frameCame() {
        test::Picture p;
        ASSERT_TRUE(test::waitFor([&] { return readLive(&p) == 0; }, READ_PATIENCE_MS));
    }
};

TEST_F(LiveChangeOvertakesThreaded, ReadDropsTheFrameOfTheSettingsBefore) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K28M));
    significantBits = 12;
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 320, 240), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LIVE_US), 0u);
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    int overtaken = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(frameCame());
        // A frame the camera sends meanwhile waits in the queue.
        Sleep(static_cast<DWORD>(3 * LIVE_US / 1000));
        device->faults().holdQueries();
        std::atomic<uint32_t> read{1};
        test::Picture p;
        uint8_t* buffer = frameBuffer();
        std::thread reader([&] { read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer); });
        const bool held = test::waitFor([&] { return device->faults().queriesWaiting() == 1 || read != 1u; },
                                        READ_PATIENCE_MS) &&
                          device->faults().queriesWaiting() == 1;
        const double changedMs = platform::clock::nowMs();
        const uint32_t changed =
            held ? SetZORVEXParam(h, CONTROL_GAIN, GetZORVEXParam(h, CONTROL_GAIN) == max ? min : max) : 0;
        device->faults().releaseQueries();
        reader.join();
        keepPicture(&p, read);
        ASSERT_EQ(changed, 0u);
        if (!held) continue;  // no frame was there to take
        ++overtaken;
        if (read != 0u) continue;
        const int64_t n = expectSensor(p, 1, 0, 0);
        sim::FrameTime t;
        ASSERT_TRUE(n >= 0 && sim::frameTime(uint32_t(n), &t));
        EXPECT_GE(t.startMs, changedMs) << "frame " << n << " was exposed before the change that answered first";
    }
    EXPECT_GT(overtaken, 0) << "no read was held between its frame and its look for a change";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

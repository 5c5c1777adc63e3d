// Every type through the C API: a camera pulled out fails at once. Pulled
// while idle, its exposure and live start answer ZORVEX_ERROR and its reads
// deliver nothing; pulled during an exposure, long or short, the waiting
// read ends with ZORVEX_ERROR about a second after the loss, never with an
// older frame.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/alltypes/RegionTable.h"

namespace {

// Library milliseconds a failure "at once" may take on a loaded machine, the
// clock at its own rate: far less than an exposure or a read's limit.
constexpr uint32_t AT_ONCE_MS = 10000;
// The exposure the camera is pulled during (or its longest, if shorter),
// and the reads' limit: a read that waits for either fails the test.
constexpr double PULLED_EXPOSURE_US = 15e6;
constexpr double SHORT_PULLED_EXPOSURE_US = 1e6;
constexpr uint32_t READ_LIMIT_MS = 15000;

void pull() { ASSERT_EQ(ZSIM_UnplugCamera(0), 0); }

TEST_P(RegionTable, PulledWhileIdleFailsAtOnce) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, READ_LIMIT_MS), 0u);
    const bool liveVideo = offered(CAM_LIVEFRAME);
    frameBuffer();
    ASSERT_NO_FATAL_FAILURE(pull());
    // A program's next call comes a moment after the pull.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t asked = timeGetTime();
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    EXPECT_LT(timeGetTime() - asked, AT_ONCE_MS);
    ASSERT_NO_FATAL_FAILURE(expectNoFrameAtOnce(false));
    if (liveVideo) {
        const uint32_t started = timeGetTime();
        EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
        EXPECT_LT(timeGetTime() - started, AT_ONCE_MS);
        ASSERT_NO_FATAL_FAILURE(expectNoFrameAtOnce(true));
    }
}

class PulledCamera : public RegionTable {
protected:
    // Pulled `pullAfterMs` into an exposure of `exposureUs` (or the camera's
    // longest, if shorter) that a read waits for: the read answers
    // ZORVEX_ERROR, with no frame, long before its limit; where `afterAFrame`,
    // not with the frame of an exposure before either.
    void pulledDuringARead(double exposureUs, int pullAfterMs, bool afterAFrame) {
        const Region small = row().wholePictureOnly ? Region{0, 0, row().width, row().height} : Region{7, 5, 33, 21};
        ASSERT_EQ(SetZORVEXResolution(h, small.x, small.y, small.xsize, small.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(16, 1, small));
        if (afterAFrame) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
            platform::clock::setScale(row().clockScale);
            Picture older;
            ASSERT_NO_FATAL_FAILURE(singleFrame(&older));
            platform::clock::setScale(1);
        }

        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, std::min(exposureUs, max)), 0u);
        ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, READ_LIMIT_MS), 0u);
        const uint32_t begins = ExpZORVEXSingleFrame(h);
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        std::atomic<uint32_t> read{0};
        std::atomic<uint32_t> readAt{0};
        std::atomic<bool> pulling{false}, endedFirst{false};
        Picture p;
        std::thread reader([&] {
            read = readSingle(&p);
            readAt = timeGetTime();
            endedFirst = !pulling;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(pullAfterMs));
        pulling = true;
        const uint32_t pulled = timeGetTime();
        pull();
        reader.join();
        // The generic camera sends a frame every 20 ms whatever the
        // exposure: its read may have ended before the pull.
        if (endedFirst && row().frames == Frames::Generic) return;
        EXPECT_EQ(read.load(), ZORVEX_ERROR) << "a " << p.width << " x " << p.height << " frame delivered";
        EXPECT_LT(readAt.load() - pulled, AT_ONCE_MS);
    }
};

// A long exposure, which the read waits out before it asks for the frame,
// pulled a second in; a short one, which most cameras' reads wait for
// inside the camera's frame read, pulled as the read waits.
TEST_P(PulledCamera, PulledDuringAnExposureFailsTheReadAtOnce) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    ASSERT_NO_FATAL_FAILURE(pulledDuringARead(PULLED_EXPOSURE_US, 1000, true));
}

TEST_P(PulledCamera, PulledDuringAShortExposureFailsTheReadAtOnce) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    ASSERT_NO_FATAL_FAILURE(pulledDuringARead(SHORT_PULLED_EXPOSURE_US, 200, false));
}

INSTANTIATE_TEST_SUITE_P(Types, PulledCamera, ::testing::ValuesIn(TYPES), tableRowName);

}  // namespace

// A camera model of the 1920 x 1200 family in front of its simulated camera,
// driven through the C API alone the way a capture program drives it: scan,
// open, set up, a single frame, live frames (synchronous and through the
// callback), stop, close, release.
#include "tests/capture/K28Fixture.h"

namespace {

using namespace capturetest;

using CaptureLoopThreaded = K28Fixture;

TEST_F(CaptureLoopThreaded, SingleFrameThenLiveVideo) {
    ASSERT_EQ(IsZORVEXControlAvailable(h, CONTROL_EXPOSETIME), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 64, 32, 48, 24), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 1000.0);

    const uint32_t started = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    ASSERT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer.data()), 0u);
    EXPECT_EQ(w, 48u);
    EXPECT_EQ(ht, 24u);
    EXPECT_EQ(bpp, 8u);
    EXPECT_EQ(ch, 1u);
    EXPECT_TRUE(regionMatches(64, 32));

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    for (int frames = 0; frames < 3;) {
        ASSERT_TRUE(CallbackRecorder::waitFor(
            [&] { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()) == 0; }, 120000));
        ++frames;
        EXPECT_TRUE(regionMatches(64, 32)) << frames;
    }
    EXPECT_EQ(record().livecount.load(), 3);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST_F(CaptureLoopThreaded, LiveFramesThroughTheCallback) {
    ASSERT_EQ(SetZORVEXCallBack(&CallbackRecorder::callback, 1), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 32, 16), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()), ZORVEX_ERROR) << "filed for the worker";
    EXPECT_TRUE(CallbackRecorder::waitFor(
        [] { return CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY).size() >= 3; }, 120000));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    const auto* block = static_cast<const ZORVEXAsyncBlock*>(
        CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY).back().ptr);
    w = block->width;
    ht = block->height;
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(ht, 16u);
    EXPECT_TRUE(regionMatches(0, 0));
    EXPECT_EQ(CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVE_STOPPED).size(), 1u);
}

}  // namespace

// A camera model of the 1920 x 1200 family in front of its simulated camera,
// driven through the C API alone the way a capture program drives it: scan,
// open, set up, a single frame, live frames (synchronous and through the
// callback), stop, close, release.
#include <vector>

#include "sim/bus/PixelCode.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

constexpr uint32_t K28_MONO = 4001;

class CaptureLoop : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        h = openStreamingCamera(K28_MONO);
        ASSERT_NE(h, nullptr);
        buffer.assign(GetZORVEXMemLength(h), 0);
        ASSERT_FALSE(buffer.empty());
    }

    void TearDown() override {
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        EXPECT_EQ(numdev.load(), 0u);
        CaptureFixture::TearDown();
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

    zorvex_handle* h = nullptr;
    std::vector<uint8_t> buffer;
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
};

TEST_F(CaptureLoop, SingleFrameThenLiveVideo) {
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

TEST_F(CaptureLoop, LiveFramesThroughTheCallback) {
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

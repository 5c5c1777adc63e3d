// The virtual camera fed by the live frames of a simulated camera of the
// 1920 x 1200 family, switched on and read through the C API alone: the
// component gets each good 8-bit frame upside down as blue-green-red
// triples, the caller keeps the frame as delivered.
#include <string>
#include <vector>

#include "tests/capture/CaptureFixture.h"
#include "tests/support/FakeVirtualCam.h"
#include "tests/support/FramePattern.h"

namespace {

using namespace capturetest;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t K28_MONO = 4001;
constexpr uint32_t K28_COLOUR = 4002;
constexpr uint32_t X0 = 64, Y0 = 32, W = 48, H = 24;

class LiveFeed : public CaptureFixture {
protected:
    void TearDown() override {
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        EXPECT_EQ(component.journal->alive, 0) << "the release of the camera releases its component";
        CaptureFixture::TearDown();
    }

    // Opens the camera for live frames of the region, with the virtual
    // camera switched on.
    void start(uint32_t type, uint32_t bits) {
        h = openStreamingCamera(type);
        ASSERT_NE(h, nullptr);
        buffer.assign(GetZORVEXMemLength(h), 0);
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, X0, Y0, W, H), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
    }

    void readLive() {
        ASSERT_TRUE(CallbackRecorder::waitFor(
            [&] { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()) == 0; }, 120000));
    }

    // The 8-bit samples delivered are the sensor's region of one frame, top
    // row first (the frame is known modulo 256 by its first sample).
    bool deliveredTopRowFirst() const {
        for (uint32_t n = 0; n < 256; ++n) {
            if (buffer[0] != test::pixel8(X0, Y0, n)) continue;
            bool all = true;
            for (uint32_t y = 0; y < ht && all; ++y)
                for (uint32_t x = 0; x < w && all; ++x) all = buffer[size_t(y) * w + x] == test::pixel8(X0 + x, Y0 + y, n);
            if (all) return true;
        }
        return false;
    }

    // The delivered frame's rows in reverse order, each sample as `channels`
    // bytes widened to three.
    Bytes upsideDownTriples(uint32_t channels) const {
        Bytes out;
        for (uint32_t y = ht; y-- > 0;) {
            for (uint32_t x = 0; x < w; ++x) {
                const size_t at = (size_t(y) * w + x) * channels;
                for (uint32_t c = 0; c < 3; ++c) out.push_back(buffer[at + (channels == 3 ? c : 0)]);
            }
        }
        return out;
    }

    std::vector<vcamtest::Call>& calls() { return component.journal->calls; }

    vcamtest::FakeComponentClass component;
    zorvex_handle* h = nullptr;
    Bytes buffer;
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
};

TEST_F(LiveFeed, GreyFramesArePlayedUpsideDownAsThreeEqualChannels) {
    ASSERT_NO_FATAL_FAILURE(start(K28_MONO, 8));
    EXPECT_EQ(calls(), (std::vector<vcamtest::Call>{{21, {"ZORVEX Camera(WDM)"}}}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|VirutalCam init success!"));
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_NO_FATAL_FAILURE(readLive());
        ASSERT_EQ(std::make_tuple(w, ht, bpp, ch), std::make_tuple(W, H, 8u, 1u));
        EXPECT_TRUE(deliveredTopRowFirst());
        EXPECT_EQ(component.journal->frame, upsideDownTriples(1));
        ASSERT_FALSE(calls().empty());
        EXPECT_EQ(calls().back().position, 15);
        EXPECT_EQ(std::vector<std::string>(calls().back().args.begin() + 1, calls().back().args.end()),
                  (std::vector<std::string>{std::to_string(W), std::to_string(H)}));
    }
    EXPECT_EQ(component.journal->created, 1) << "made on first use only";

    // Switched off, the frames go to the caller only.
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 0.0), 0u);
    calls().clear();
    ASSERT_NO_FATAL_FAILURE(readLive());
    EXPECT_TRUE(deliveredTopRowFirst());
    EXPECT_TRUE(calls().empty());

    // 16-bit frames are delivered, not played.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_NO_FATAL_FAILURE(readLive());
    EXPECT_EQ(bpp, 16u);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXLiveFrame|can ont broadcast. as bpp!=8 or channels != 1,3"));
}

TEST_F(LiveFeed, ColourFramesArePlayedUpsideDown) {
    ASSERT_NO_FATAL_FAILURE(start(K28_COLOUR, 8));
    ASSERT_EQ(SetZORVEXDebayerOnOff(h, 1), 0);
    ASSERT_NO_FATAL_FAILURE(readLive());
    ASSERT_EQ(std::make_tuple(w, ht, bpp, ch), std::make_tuple(W, H, 8u, 3u));
    EXPECT_EQ(component.journal->frame, upsideDownTriples(3));
    EXPECT_NE(component.journal->frame, Bytes(buffer.begin(), buffer.begin() + W * H * 3)) << "rows turned over";
}

}  // namespace

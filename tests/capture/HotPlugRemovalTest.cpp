// A WinUSB camera unplugged while frames are read from it: the hot-plug
// removal ends the reads, the asynchronous live stream and the camera, and
// the camera object goes only once no read is inside it (run under the
// address and thread sanitizers, a read on a freed camera shows).
#include <thread>

#include "sim/bus/SimDevice.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

constexpr uint32_t WINUSB_TYPE = 891;

class HotPlugRemovalThreaded : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        RegisterTestModelClass(WINUSB_TYPE, [] { return new ScriptCamera; });
        SetZORVEXAutoDetectCamera(true);
        device = sim::plugCamera(WINUSB_TYPE, "");
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        char id[ZORVEX_ID_LENGTH] = {};
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        CaptureFixture::TearDown();
        RegisterTestModelClass(WINUSB_TYPE, nullptr);
    }

    static bool released() { return record().qcam.load() == nullptr && numdev.load() == 0; }

    std::shared_ptr<sim::SimDevice> device;
    zorvex_handle* h = nullptr;
    uint32_t w = 0, ht = 0, bpp = 8, ch = 1;
    uint8_t frame[64] = {};
};

TEST_F(HotPlugRemovalThreaded, EndsAnAsynchronousLiveStream) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor(
        [] { return CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY).size() >= 3; }));

    device->unplug();
    ASSERT_TRUE(CallbackRecorder::waitFor(released, 60000));
    const std::vector<Event> removal = CallbackRecorder::of(CAMERA_LOSE);
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0].handle, h);
    EXPECT_EQ(record().asyncrequest.load(), 0);
    EXPECT_FALSE(log.contains("still in use"));
    const size_t frames = CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY).size();
    Sleep(200);
    EXPECT_EQ(CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY).size(), frames);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR) << "the handle is no longer known";
}

// A synchronous single-frame read of a camera that keeps failing (default
// limit: 60 s) ends as soon as the camera is found gone.
TEST_F(HotPlugRemovalThreaded, EndsAWaitingSingleFrameRead) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    ScriptCamera& cam = camera();
    cam.single.otherwise = ERR;
    uint32_t result = 0;
    std::thread reader([&] { result = GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame); });
    EXPECT_TRUE(CallbackRecorder::waitFor([&] { return cam.singleReads() > 2; }));

    device->unplug();
    reader.join();
    EXPECT_EQ(result, ERR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|CameraStatus:CAMERA_LOSE|ERROR"));
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty()) << "no time-out";
    ASSERT_TRUE(CallbackRecorder::waitFor(released, 60000));
    EXPECT_FALSE(log.contains("still in use"));
}

}  // namespace

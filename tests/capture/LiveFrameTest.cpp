// Live video through the C API in the synchronous mode: start, frames, stop.
#include "tests/capture/CaptureFixture.h"
#include "tests/support/FakeVirtualCam.h"

namespace {

using namespace capturetest;


class LiveFrameThreaded : public OpenedCamera {
protected:
    void SetUp() override {
        OpenedCamera::SetUp();
        SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    }
};

TEST_F(LiveFrameThreaded, StartReadStop) {
    ScriptCamera& cam = camera();
    record().livecount = 9;
    EXPECT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(record().isexposing.load(), 1);
    EXPECT_EQ(record().livecount.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|BeginZORVEXLive|index=0"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|BeginZORVEXLive|return value=0"));

    cam.live.next = {0, 0, 6, 0};
    const uint32_t expected[] = {0, 0, 6, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        cam.isexposureupdate = 1;
        EXPECT_EQ(readLive(), expected[i]);
        EXPECT_EQ(cam.isexposureupdate.load(), expected[i] == 0 ? 0 : 1) << "cleared after a delivered frame";
    }
    EXPECT_EQ(record().livecount.load(), 3) << "good frames only";
    EXPECT_EQ(frame[0], 4);
    EXPECT_EQ(w * ht * bpp * ch, 4u * 2 * 8 * 1);

    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(record().isexposing.load(), 0);
    EXPECT_EQ(cam.calls(), (std::vector<std::string>{"BeginLiveExposure", "StopLiveExposure"}));
    const std::vector<Event> stopped = CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVE_STOPPED);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].handle, h);
    EXPECT_EQ(stopped[0].ptr, nullptr);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|StopZORVEXLive|return value=0"));

    EXPECT_EQ(readLive(), ERR) << "stopped (flagquit)";
    EXPECT_EQ(cam.liveReads(), 4u);
}

TEST_F(LiveFrameThreaded, FailedStartStillResetsTheCount) {
    camera().results["BeginLiveExposure"] = 3;
    record().livecount = 5;
    EXPECT_EQ(BeginZORVEXLive(h), 3u);
    EXPECT_EQ(record().livecount.load(), 0);
    EXPECT_EQ(record().isexposing.load(), 1);
}

TEST_F(LiveFrameThreaded, GuardsAndBadArguments) {
    uint8_t other = 0;
    auto* unknown = reinterpret_cast<zorvex_handle*>(&other);
    for (zorvex_handle* none : {static_cast<zorvex_handle*>(nullptr), unknown}) {
        EXPECT_EQ(BeginZORVEXLive(none), 0u);
        EXPECT_EQ(GetZORVEXLiveFrame(none, &w, &ht, &bpp, &ch, frame), ERR);
        EXPECT_EQ(StopZORVEXLive(none), 0u);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|BeginZORVEXLive|index=-1"));
    EXPECT_EQ(record().isexposing.load(), 0);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, nullptr, &ch, frame), ERR);
    record().asyncrequest = ZORVEX_EVENT_LIVEFRAME;
    EXPECT_EQ(readLive(), ERR) << "a request is pending";
    record().asyncrequest = 0;
    record().livereading = 1;
    EXPECT_EQ(readLive(), ERR) << "a live read runs";
    record().livereading = 0;
    for (int32_t status : {CAMERA_LOSE, CAMERA_ONLINE}) {
        record().status = status;
        record().isopen = status == CAMERA_LOSE ? 1 : 0;
        EXPECT_EQ(BeginZORVEXLive(h), ERR);
        EXPECT_EQ(readLive(), ERR);
    }
    EXPECT_EQ(camera().liveReads(), 0u);
    EXPECT_TRUE(camera().calls().empty());
}

// Stop clears the asynchronous request whatever the open flag; a closed
// camera is not called and nothing is reported; a lost one is stopped all
// the same (its stream's threads end) and answers 0 whatever the camera says.
TEST_F(LiveFrameThreaded, StopByState) {
    record().isopen = 0;
    record().isexposing = 1;
    record().asyncrequest = ZORVEX_EVENT_LIVEFRAME;
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(record().asyncrequest.load(), 0);
    EXPECT_EQ(record().isexposing.load(), 1);
    EXPECT_TRUE(camera().calls().empty());
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME).empty());

    record().isopen = 1;
    record().status = CAMERA_LOSE;
    record().asyncrequest = ZORVEX_EVENT_LIVEFRAME;
    camera().results["StopLiveExposure"] = 12;
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(record().asyncrequest.load(), 0);
    EXPECT_EQ(camera().calls(), std::vector<std::string>{"StopLiveExposure"});

    record().status = CAMERA_ONLINE;
    EXPECT_EQ(StopZORVEXLive(h), 12u);
}

// Good frames of a CyUSB camera whose virtual camera is on are played upside
// down; the caller's frame stays as delivered.
TEST_F(LiveFrameThreaded, GoodFramesGoToTheVirtualCamera) {
    vcamtest::FakeComponentClass component;
    ScriptCamera& cam = camera();
    cam.usbtype = ZORVEX_USBTYPE_CYUSB;
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u);
    EXPECT_EQ(component.journal->created, 1) << "made on first use";
    EXPECT_EQ(record().vcamready.load(), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|VirutalCam init success!"));

    cam.frameWidth = 1;
    cam.frameHeight = 2;
    cam.frameChannels = 3;
    cam.live.next = {ERR};
    BeginZORVEXLive(h);
    EXPECT_EQ(readLive(), ERR);
    EXPECT_TRUE(component.journal->frame.empty()) << "failed reads are not played";
    EXPECT_EQ(readLive(), 0u);
    EXPECT_EQ(component.journal->frame, (std::vector<uint8_t>{18, 18, 18, 2, 2, 2}));
    EXPECT_EQ(frame[0], 2);

    cam.frameBpp = 16;
    EXPECT_EQ(readLive(), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXLiveFrame|can ont broadcast. as bpp!=8 or channels != 1,3"));
    EXPECT_EQ(VirualCamRelease(h), 0u);
}

TEST_F(LiveFrameThreaded, VirtualCameraThatCannotBeMadeStaysOff) {
    vcamtest::FakeComponentClass component;
    component.journal->failCreation = true;
    camera().usbtype = ZORVEX_USBTYPE_CYUSB;
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_VCAM, 1.0), 0u) << "the switch's own answer";
    EXPECT_EQ(record().vcamready.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|SetZORVEXParam|VirutalCam init failed!"));
    BeginZORVEXLive(h);
    EXPECT_EQ(readLive(), 0u);
    EXPECT_TRUE(component.journal->frame.empty());
}

}  // namespace

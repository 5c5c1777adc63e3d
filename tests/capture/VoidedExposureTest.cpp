// A change answered with success after ExpZORVEXSingleFrame and before its
// frame is delivered voids the exposure: a read waiting for it, or one
// started later, answers ZORVEX_ERROR without a frame attempt and the camera
// drops the exposure; the next exposure delivers again. What changes no
// frame (the cooler, the picture processing on the host, a refused value)
// voids nothing, nor does a change after the frame was delivered.
#include <functional>
#include <thread>

#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;

constexpr double HOUR_US = 3600e6;

class VoidedExposureThreaded : public OpenedCamera {
protected:
    void SetUp() override {
        OpenedCamera::SetUp();
        SetZORVEXCallBack(&CallbackRecorder::callback, 0);  // synchronous
        script(camera());
    }

    // Offers what the table's changes set.
    static void script(ScriptCamera& cam) {
        cam.availability = {{CONTROL_EXPOSETIME, 0}, {CONTROL_GAIN, 0},    {CONTROL_COOLER, 0},
                            {CAM_BIN1X1MODE, 0},     {CAM_BIN2X2MODE, 0}, {CAM_BITS8, 0}};
        cam.ranges = {{CONTROL_GAIN, {0, 100, 1}}};
    }

    ScriptCamera& freshCamera() {
        ScriptCamera& cam = replaceOpenCamera();
        script(cam);
        return cam;
    }

    // An hour's exposure started: its read waits until the tick moves past it.
    void exposeForAnHour() {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, HOUR_US), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    }
    // The exposure's end passed: a read still waiting goes on to the frame.
    static void pastTheExposure() {
        platform::clock::setTickOffset(platform::clock::tickOffset() + static_cast<uint32_t>(HOUR_US / 1000) + 1000);
    }
};

struct Change {
    const char* name;
    std::function<uint32_t(zorvex_handle*)> call;
    uint32_t answer;
    bool voids;
};

const Change CHANGES[] = {
    {"gain", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 40); }, 0, true},
    {"region", [](zorvex_handle* h) { return SetZORVEXResolution(h, 8, 4, 16, 8); }, 0, true},
    {"bin", [](zorvex_handle* h) { return SetZORVEXBinMode(h, 2, 2); }, 0, true},
    {"depth", [](zorvex_handle* h) { return SetZORVEXBitsMode(h, 8); }, 0, true},
    {"read mode", [](zorvex_handle* h) { return uint32_t(SetZORVEXReadMode(h, 1)); }, 0, true},
    {"cooler target", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_COOLER, -10); }, 0, false},
    {"brightness, on the host", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_BRIGHTNESS, 10); }, 0, false},
    {"gain refused", [](zorvex_handle* h) { return SetZORVEXParam(h, CONTROL_GAIN, 101); }, ERR, false},
};

// Made while another thread waits in the read.
TEST_F(VoidedExposureThreaded, ChangeWhileTheReadWaits) {
    for (const Change& change : CHANGES) {
        SCOPED_TRACE(change.name);
        ScriptCamera& cam = freshCamera();
        ASSERT_NO_FATAL_FAILURE(exposeForAnHour());
        std::memset(frame, 0xA5, sizeof frame);
        std::atomic<uint32_t> result{1};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            result = readSingle();
            done = true;
        });
        ASSERT_TRUE(CallbackRecorder::waitFor([&] { return record().singlereading.load() == 1; }));
        EXPECT_EQ(change.call(h), change.answer);
        // A voided read ends while the camera still exposes; any other goes
        // on to its frame once the exposure is past.
        const bool endedExposing = change.voids && CallbackRecorder::waitFor([&] { return done.load(); });
        pastTheExposure();
        reader.join();
        if (change.voids) {
            EXPECT_TRUE(endedExposing) << "the read waited for the exposure";
            EXPECT_EQ(result.load(), ERR);
            EXPECT_EQ(cam.singleReads(), 0u) << "a frame attempt after the change";
            EXPECT_EQ(frame[0], 0xA5);
            EXPECT_EQ(cam.count("CancelExposingAndReadout"), 1u) << "the camera keeps the voided exposure";
            EXPECT_EQ(cam.isremainingcount.load(), 0);
        } else {
            EXPECT_EQ(result.load(), 0u);
            EXPECT_EQ(frame[0], 1);
        }
    }
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|a setting changed since the exposure began: expose again"));
}

// A read started after the change fails, as often as it is asked: at once
// while the camera exposes; past the exposure, after taking in the frame the
// camera sent, which it does not deliver. The next exposure delivers, and a
// change after its frame was delivered is one for the exposure after it.
TEST_F(VoidedExposureThreaded, ReadAfterTheChangeFailsUntilTheNextExposure) {
    ScriptCamera& cam = camera();
    ASSERT_NO_FATAL_FAILURE(exposeForAnHour());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 40), 0u);
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(cam.singleReads(), 0u);
    EXPECT_EQ(cam.count("CancelExposingAndReadout"), 1u);

    ScriptCamera& past = freshCamera();
    ASSERT_NO_FATAL_FAILURE(exposeForAnHour());
    ASSERT_EQ(SetZORVEXResolution(h, 8, 4, 16, 8), 0u);
    pastTheExposure();
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(past.singleReads(), 1u) << "the frame the camera sent is taken in";
    past.flagquit = 0;  // a camera that answers the cancel's mark with more frames
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(past.singleReads(), 2u);

    past.flagquit = 0;  // the script's start keeps the cancel's mark
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    pastTheExposure();
    EXPECT_EQ(readSingle(), 0u);
    EXPECT_EQ(frame[0], 3);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(readSingle(), 0u) << "the change came after the frame";
    EXPECT_EQ(frame[0], 4);
}

// The asynchronous read is voided the same way: its callback tells the
// failure and nothing reaches the request's buffer.
TEST_F(VoidedExposureThreaded, AsynchronousReadIsVoidedToo) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    ScriptCamera& cam = camera();
    ASSERT_NO_FATAL_FAILURE(exposeForAnHour());
    std::memset(frame, 0xA5, sizeof frame);
    EXPECT_EQ(readSingle(), ERR) << "filed";
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return record().singlereading.load() == 1; }));
    ASSERT_EQ(SetZORVEXResolution(h, 8, 4, 16, 8), 0u);
    const bool endedExposing =
        CallbackRecorder::waitFor([] { return !CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty(); });
    pastTheExposure();
    EXPECT_TRUE(endedExposing) << "the read waited for the exposure";
    ASSERT_TRUE(CallbackRecorder::waitFor(
        [] { return !CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty(); }));
    const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].param, ZORVEX_SINGLEFRAME_FAILED);
    EXPECT_EQ(cam.singleReads(), 0u);
    EXPECT_EQ(frame[0], 0xA5);
}

}  // namespace

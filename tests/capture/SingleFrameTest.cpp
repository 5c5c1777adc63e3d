// Single exposures through the C API: start, the remaining-exposure wait,
// bad-frame discards, retries, the time limit with its callback, cancels.
#include <thread>

#include "sdk/Capture.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using namespace capturetest;


class SingleFrameThreaded : public OpenedCamera {
protected:
    void SetUp() override {
        OpenedCamera::SetUp();
        SetZORVEXCallBack(&CallbackRecorder::callback, 0);  // synchronous
    }
};

TEST_F(SingleFrameThreaded, StartCountsDownOnlyWhenTheCameraStarted) {
    ScriptCamera& cam = camera();
    cam.availability = {{CONTROL_EXPOSETIME, 0}};
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 5e6);
    const struct {
        uint32_t begin;
        uint8_t counting;
    } rows[] = {{0, 1}, {ZORVEX_READ_DIRECTLY, 1}, {7, 0}, {ERR, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.begin);
        cam.isremainingcount = 0;
        record().isexposing = 0;
        cam.results["BeginSingleExposure"] = row.begin;
        EXPECT_EQ(ExpZORVEXSingleFrame(h), row.begin);
        EXPECT_EQ(cam.isremainingcount.load(), row.counting);
        EXPECT_EQ(record().isexposing.load(), 1);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ExpZORVEXSingleFrame (BeginSingleExposure) | START"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ExpZORVEXSingleFrame (BeginSingleExposure) | return value=7"));
}

TEST_F(SingleFrameThreaded, StartEmptiesTheQueue) {
    UnlockImageQueue& queue = record().imagequeue;
    ASSERT_TRUE(queue.Initialize(1024));
    const uint8_t bytes[100] = {};
    queue.Put(bytes, sizeof bytes);
    ExpZORVEXSingleFrame(h);
    EXPECT_EQ(queue.GetDataLen(), 0u);
    queue.Put(bytes, sizeof bytes);
    BeginZORVEXLive(h);
    EXPECT_EQ(queue.GetDataLen(), 0u);
}

// The read starts when the exposure's remaining percentage reaches 0.
TEST_F(SingleFrameThreaded, WaitsForTheExposureThenReads) {
    camera().availability = {{CONTROL_EXPOSETIME, 0}};
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 4e6);
    const uint32_t start = timeGetTime();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    EXPECT_GT(GetZORVEXExposureRemaining(h), 90u);
    EXPECT_EQ(readSingle(), 0u);
    const std::vector<uint32_t> ticks = camera().singleReadTicks();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_GE(ticks[0] - start, 3960u) << "1 % of the exposure may be left when the percentage shows 0";
    EXPECT_EQ(GetZORVEXExposureRemaining(h), 0u);
}

// The percentage shows 0 while up to 1 % of the exposure is still to run
// (here 1.85 s of 200 s); the time limit (1 s) counts from the exposure's end,
// so failures until a little after it do not end the read. Each failed read
// moves the tick on by 200 ms (the first by 100 ms).
TEST_F(SingleFrameThreaded, TimeLimitCountsFromTheEndOfALongExposure) {
    platform::clock::setScale(0.1);  // the jumps alone move the tick, however slow the run
    ScriptCamera& cam = camera();
    cam.availability = {{CONTROL_EXPOSETIME, 0}};
    cam.failPauseMs = 0;
    cam.tickPerFailedRead = 200;
    cam.single.failTimes(10);
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 200e6);
    SetZORVEXSingleFrameTimeOut(h, 1000);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    platform::clock::setTickOffset(platform::clock::tickOffset() + 198150);
    ASSERT_EQ(GetZORVEXExposureRemaining(h), 0u);
    EXPECT_EQ(readSingle(), 0u);
    EXPECT_EQ(cam.singleReads(), 11u);
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty());

    // Past the limit after the exposure's end it times out as ever.
    ScriptCamera& failing = replaceOpenCamera();
    failing.availability = {{CONTROL_EXPOSETIME, 0}};
    failing.failPauseMs = 0;
    failing.tickPerFailedRead = 200;
    failing.single.otherwise = ERR;
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 200e6);
    SetZORVEXSingleFrameTimeOut(h, 1000);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    platform::clock::setTickOffset(platform::clock::tickOffset() + 198150);
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(failing.singleReads(), 15u) << "past 1.85 s + 1 s: reads at 0, 0.1 s, 0.3 s, ... 2.7 s, none later";
    EXPECT_EQ(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_TIMEOUT).size(), 1u);
}

TEST_F(SingleFrameThreaded, RemainingIsZeroWithoutAnExposureControl) {
    camera().availability = {{CONTROL_EXPOSETIME, 0}};
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 4e6);
    camera().availability = {};
    ExpZORVEXSingleFrame(h);
    EXPECT_EQ(camera().isremainingcount.load(), 1);
    EXPECT_EQ(GetZORVEXExposureRemaining(h), 0u);
    camera().availability = {{CONTROL_EXPOSETIME, 0}};
    EXPECT_GT(GetZORVEXExposureRemaining(h), 0u);
    for (int32_t status : {CAMERA_LOSE, CAMERA_ONLINE}) {
        record().status = status;
        record().isopen = status == CAMERA_LOSE ? 1 : 0;
        EXPECT_EQ(GetZORVEXExposureRemaining(h), 0u);
    }
    EXPECT_EQ(GetZORVEXExposureRemaining(nullptr), 0u);
}

// Failed reads are retried without counting; good ones count, and the
// (badframenum + 1)-th good frame is delivered. Every byte of a frame is the
// number of the read that produced it.
TEST_F(SingleFrameThreaded, DiscardsBadFramesAndRetriesFailures) {
    const struct {
        uint8_t badframes;
        uint32_t failures;
        uint32_t reads;
    } rows[] = {{0, 0, 1}, {2, 0, 3}, {1, 3, 5}, {0, 4, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reads);
        ScriptCamera& cam = replaceOpenCamera();
        cam.badframenum = row.badframes;
        cam.single.failTimes(row.failures);
        cam.isgainupdate = 1;
        cam.isusbtrafficupdate = 1;
        EXPECT_EQ(readSingle(), 0u);
        EXPECT_EQ(cam.singleReads(), row.reads);
        EXPECT_EQ(frame[0], row.reads);
        EXPECT_EQ(frame[7], row.reads + 16) << "second row";
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(ht, 2u);
        EXPECT_EQ(cam.isgainupdate.load() + cam.isusbtrafficupdate.load(), 0) << "change flags cleared";
        EXPECT_EQ(record().singlereading.load(), 0);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal| #2 readnum = 3 badframenum = 2 flagquit = 0"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|ret w h bpp channels 0 4 2 8 1"));
}

// 255 bad frames end after the 256th good one (the count does not wrap).
TEST_F(SingleFrameThreaded, AllBadFrameCountsEnd) {
    camera().badframenum = 255;
    EXPECT_EQ(readSingle(), 0u);
    EXPECT_EQ(camera().singleReads(), 256u);
}

// Each failed read moves the tick on by 1 s (the first by 0.5 s), so the
// limit shows as a count whatever the real pace: reads at 0, 0.5 s, 1.5 s,
// ... and none once the limit has passed since the loop started.
TEST_F(SingleFrameThreaded, TimeLimitEndsFailingReadsWithACallback) {
    platform::clock::setScale(0.1);  // the jumps alone move the tick, however slow the run
    const struct {
        const char* name;
        uint32_t timeout;
        uint32_t code;
        uint32_t tickStart;
        uint32_t reads;
    } rows[] = {
        {"set 5 s", 5000, ERR, 1000, 6},
        {"default 60 s", 0, ERR, 1000, 61},
        {"unusual failure code", 5000, 5, 1000, 6},
        {"across the tick's wrap", 5000, ERR, 0xFFFFFFFFu - 2500, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptCamera& cam = replaceOpenCamera();
        cam.failPauseMs = 0;
        cam.tickPerFailedRead = 1000;
        cam.single.otherwise = row.code;
        CallbackRecorder::clear();
        platform::clock::setTickOffset(row.tickStart - static_cast<uint32_t>(platform::clock::nowMs()));
        EXPECT_EQ(SetZORVEXSingleFrameTimeOut(h, row.timeout), 0u);
        EXPECT_EQ(readSingle(), row.code);
        EXPECT_EQ(cam.singleReads(), row.reads);
        const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].handle, h);
        EXPECT_EQ(events[0].param, ZORVEX_SINGLEFRAME_TIMEOUT);
        EXPECT_EQ(events[0].ptr, nullptr);
        EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    }
}

// A triggered camera without a limit waits for its trigger however long it
// takes, until a cancel; with a limit it times out like any other.
TEST_F(SingleFrameThreaded, TriggeredCameraWaitsUntilCancelled) {
    ScriptCamera& cam = camera();
    cam.trigerflag = 1;
    cam.single.otherwise = ERR;
    cam.tickPerFailedRead = 100000;
    uint32_t result = 0;
    std::thread reader([&] { result = readSingle(); });
    EXPECT_TRUE(CallbackRecorder::waitFor([&] { return cam.singleReads() > 20; }));
    EXPECT_EQ(CancelZORVEXExposing(h), 0u);
    reader.join();
    EXPECT_EQ(result, ERR);
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty()) << "no time-out";

    cam.flagquit = 0;
    cam.tickPerFailedRead = 1000;
    SetZORVEXSingleFrameTimeOut(h, 3000);
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_TIMEOUT).size(), 1u);
}

// A read that ends before the frame it owes (camera lost, cancelled) fails,
// even when it had read and discarded a good frame.
TEST_F(SingleFrameThreaded, EndsWithoutAFrameWhenLostOrCancelled) {
    ScriptCamera& cam = camera();
    record().status = CAMERA_LOSE;
    record().isopen = 1;
    EXPECT_EQ(GetZORVEXSingleFrameInternal(h, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(cam.singleReads(), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|CameraStatus:CAMERA_LOSE|ERROR"));

    // Lost after the first (discarded) frame.
    record().status = CAMERA_ONLINE;
    cam.badframenum = 1;
    cam.single.failTimes(1);
    cam.single.next.push_front(0);
    cam.single.otherwise = ERR;
    std::thread reader([&] { EXPECT_EQ(readSingle(), ERR); });
    EXPECT_TRUE(CallbackRecorder::waitFor([&] { return cam.singleReads() > 3; }));
    record().status = CAMERA_LOSE;
    reader.join();

    // Cancelled while the camera fails.
    record().status = CAMERA_ONLINE;
    cam.flagquit = 1;
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal| #1 flagquit 1"));
}

TEST_F(SingleFrameThreaded, CancelEndsTheExposureWait) {
    camera().availability = {{CONTROL_EXPOSETIME, 0}};
    SetZORVEXParam(h, CONTROL_EXPOSETIME, 3600e6);  // an hour
    ExpZORVEXSingleFrame(h);
    uint32_t result = 0;
    std::thread reader([&] { result = readSingle(); });
    EXPECT_TRUE(CallbackRecorder::waitFor([&] { return record().singlereading.load() == 1; }));
    camera().flagquit = 1;
    reader.join();
    EXPECT_EQ(result, ERR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|GetZORVEXSingleFrameInternal|In LOOP: flagquit is true,break"));
    EXPECT_EQ(camera().singleReads(), 0u);
}

// One single-frame read per record at a time; a live read does not block it
// and the post-open notification is apart from both.
TEST_F(SingleFrameThreaded, ReadGuardIsItsOwn) {
    // The live-frame worker would report the tables and clear the flag. The
    // workers end by the quit flag alone: ZORVEXQuit would also close the camera.
    zcallback::quit = 1;
    ASSERT_TRUE(CallbackRecorder::waitFor([] { return LibraryThreadsRunning() == 0; }, 60000));
    record().opennotify = 2;
    record().singlereading = 1;
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(camera().singleReads(), 0u);
    record().singlereading = 0;
    record().livereading = 1;
    EXPECT_EQ(readSingle(), 0u);
    EXPECT_EQ(record().livereading.load(), 1);
    EXPECT_EQ(record().opennotify.load(), 2);
}

TEST_F(SingleFrameThreaded, GuardsAndBadArguments) {
    uint8_t other = 0;
    auto* unknown = reinterpret_cast<zorvex_handle*>(&other);
    EXPECT_EQ(GetZORVEXSingleFrame(nullptr, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXSingleFrame(unknown, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXSingleFrame(h, nullptr, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, nullptr), ERR);
    record().asyncrequest = ZORVEX_EVENT_SINGLEFRAME;
    EXPECT_EQ(readSingle(), ERR) << "a request is pending";
    record().asyncrequest = 0;
    record().status = CAMERA_LOSE;
    EXPECT_EQ(readSingle(), ERR);
    record().status = CAMERA_ONLINE;
    record().isopen = 0;
    EXPECT_EQ(readSingle(), ERR);
    EXPECT_EQ(camera().singleReads(), 0u);

    EXPECT_EQ(ExpZORVEXSingleFrame(nullptr), 0u);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ERR);
    EXPECT_EQ(SetZORVEXSingleFrameTimeOut(nullptr, 5), ERR);
    EXPECT_EQ(SetZORVEXSingleFrameTimeOut(unknown, 5), ERR);
    record().status = CAMERA_LOSE;
    EXPECT_EQ(SetZORVEXSingleFrameTimeOut(h, 5), 0u) << "stored whatever the state";
    EXPECT_EQ(camera().singleframetimeout.load(), 5u);
}

TEST_F(SingleFrameThreaded, CancelsAnswerByState) {
    const struct {
        const char* name;
        bool known;
        int32_t status;
        uint8_t isopen;
        uint32_t result;
    } rows[] = {
        {"null", false, CAMERA_ONLINE, 1, 0},
        {"lost", true, CAMERA_LOSE, 1, 0},  // the status is not checked
        {"closed", true, CAMERA_ONLINE, 0, ERR},
        {"open", true, CAMERA_ONLINE, 1, 0},
    };
    ScriptCamera& cam = camera();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        record().status = row.status;
        record().isopen = row.isopen;
        zorvex_handle* handle = row.known ? h : nullptr;
        const bool runs = row.known && row.isopen == 1;
        for (int k = 0; k < 2; ++k) {
            cam.clearCalls();
            cam.isremainingcount = 1;
            record().isexposing = 1;
            EXPECT_EQ(k == 0 ? CancelZORVEXExposing(handle) : CancelZORVEXExposingAndReadout(handle), row.result);
            EXPECT_EQ(cam.count(k == 0 ? "CancelExposing" : "CancelExposingAndReadout"), runs ? 1u : 0u);
            EXPECT_EQ(cam.isremainingcount.load(), runs ? 0 : 1);
            EXPECT_EQ(record().isexposing.load(), runs ? 0 : 1);
        }
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|CancelZORVEXExposing|return value=0"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|CancelZORVEXExposingAndReadout|return value=0"));
}

}  // namespace

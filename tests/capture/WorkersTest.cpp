// The per-record workers: the control tables after an open, and both
// asynchronous callback modes, through the C API.
#include <chrono>
#include <thread>

#include "sdk/Workers.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/support/StallWatch.h"

namespace {

using namespace capturetest;


uint64_t address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

class WorkersThreaded : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(LibraryThreadsRunning(), 2 * MAXDEVICE);
    }

    static size_t count(uint32_t event, uint64_t param) { return CallbackRecorder::of(event, param).size(); }
    static bool waitForCount(uint32_t event, uint64_t param, size_t n) {
        return CallbackRecorder::waitFor([&] { return count(event, param) >= n; });
    }

    uint32_t w = 0, ht = 0, bpp = 8, ch = 1;
    uint8_t frame[64] = {};
};

// Reported once, 9505 before 9506, from the record's worker, even when a
// read starts right after the open.
TEST_F(WorkersThreaded, ReportControlTablesAfterOpen) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    plug(0, "ZRVTEST-00");
    ScriptCamera& cam = plug(1, "ZRVTEST-01");
    cam.availability = {{CONTROL_GAIN, 0}};
    zorvex_handle* h = OpenZORVEX("ZRVTEST-01");
    ASSERT_EQ(h, handleOf(1));
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), 0u);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), 0u);

    CYDEV& d = record(1);
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_CONTROLRANGES, address(d.controlrange), 1));
    const std::vector<Event> events = CallbackRecorder::all();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, ZORVEX_EVENT_CONTROLAVAILABLE);
    EXPECT_EQ(events[0].param, address(d.controlavailable));
    EXPECT_EQ(events[0].handle, h);
    EXPECT_EQ(events[0].ptr, nullptr);
    EXPECT_EQ(events[1].handle, h);
    EXPECT_EQ(events[1].ptr, nullptr);
    EXPECT_GE(events[1].tick - events[0].tick, 5u);
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    EXPECT_EQ(events[0].thread, events[1].thread);
    // What the two addresses hold.
    const auto* available = reinterpret_cast<const uint8_t*>(events[0].param);
    const auto* ranges = reinterpret_cast<const ZORVEXControlRange*>(events[1].param);
    EXPECT_EQ(available[CONTROL_GAIN], 1);
    EXPECT_STREQ(ranges[CONTROL_GAIN].id, "ZRVTEST-01");

    Sleep(200);
    EXPECT_EQ(CallbackRecorder::all().size(), 2u) << "once per open";
    EXPECT_EQ(d.opennotify.load(), 0);
}

// Each frame arrives with 9503/10004 and the request block; the export only
// files the request. Stop ends the stream with 9503/10005.
TEST_F(WorkersThreaded, AsynchronousLiveFramesUntilStop) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ScriptCamera& cam = camera();
    cam.live.next = {ERR, ERR};  // failed reads are retried and not reported
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    w = 111;
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR) << "already pending";
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, 3));

    CYDEV& d = record();
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(d.asyncrequest.load(), 0);
    const size_t delivered = count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY);
    Sleep(200);
    EXPECT_EQ(count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY), delivered) << "nothing after the stop";

    const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.back().param, ZORVEX_LIVE_STOPPED);
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].handle, h);
        EXPECT_EQ(events[i].param, ZORVEX_LIVEFRAME_READY);
        EXPECT_EQ(events[i].ptr, &d.asyncblock);
        EXPECT_NE(events[i].thread, std::this_thread::get_id());
    }
    const auto* block = static_cast<const ZORVEXAsyncBlock*>(events[0].ptr);
    EXPECT_EQ(block->handle, h);
    EXPECT_EQ(block->data, frame);
    EXPECT_EQ(block->width, 4u) << "written by the read";
    EXPECT_EQ(frame[0], cam.liveReads());
    EXPECT_EQ(d.livecount.load(), static_cast<int32_t>(delivered));
    EXPECT_EQ(w, 111u) << "the caller's variables are not the block";
}

// A stop that lands inside a read (flagquit set during it) leaves the worker
// idle, not ended: the next stream is served again.
TEST_F(WorkersThreaded, LiveWorkerOutlivesAStopDuringARead) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ScriptCamera& cam = camera();
    cam.onLiveRead = [&cam](uint32_t n) {
        if (n == 2) cam.flagquit = 1;
    };
    BeginZORVEXLive(h);
    GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame);
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, 2));
    Sleep(100);
    EXPECT_EQ(cam.liveReads(), 2u) << "no reads while the camera is stopped";

    StopZORVEXLive(h);
    BeginZORVEXLive(h);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, 5));
    StopZORVEXLive(h);
}

TEST_F(WorkersThreaded, AsynchronousSingleFrame) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ScriptCamera& cam = camera();
    cam.badframenum = 1;
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_OK, 1));
    const Event ok = CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_OK)[0];
    EXPECT_EQ(ok.handle, h);
    EXPECT_EQ(ok.ptr, &record().asyncblock);
    EXPECT_EQ(static_cast<ZORVEXAsyncBlock*>(ok.ptr)->height, 2u);
    EXPECT_EQ(frame[0], 2) << "the second good frame";
    // Served: the request cleared and the worker past the event (a request
    // filed while it still holds the read flag is refused).
    EXPECT_TRUE(CallbackRecorder::waitFor(
        [&] { return record().asyncrequest.load() == 0 && record().singlereading.load() == 0; }));

    // A failing camera: the time-out event, then the failed request.
    cam.single.otherwise = ERR;
    SetZORVEXSingleFrameTimeOut(h, 300);
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR) << "already pending";
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_FAILED, 1));
    const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2].param, ZORVEX_SINGLEFRAME_TIMEOUT);
    EXPECT_EQ(events[events.size() - 2].ptr, nullptr);
    EXPECT_EQ(events.back().ptr, &record().asyncblock);
}

// One asynchronous request per record at a time, of either kind: the second
// is refused (the export's answer is the same either way) and the first
// goes on, so neither is dropped without its event.
TEST_F(WorkersThreaded, RequestOfTheOtherKindIsRefusedWhilePending) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ScriptCamera& cam = camera();
    CYDEV& d = record();

    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, 1));
    uint8_t other[64] = {};
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, other), ERR);
    EXPECT_EQ(d.asyncrequest.load(), ZORVEX_EVENT_LIVEFRAME);
    const size_t before = count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY);
    EXPECT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, before + 3)) << "the stream goes on";
    EXPECT_EQ(d.asyncblock.data, frame) << "the stream's block is untouched";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(cam.singleReads(), 0u);
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty());

    // A single frame that fails for a while (20 s of platform time) is
    // pending; live frames asked for meanwhile are refused.
    cam.flagquit = 0;
    cam.single.otherwise = ERR;
    SetZORVEXSingleFrameTimeOut(h, 20000);
    const size_t delivered = count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY);
    const uint32_t liveReads = cam.liveReads();
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, other), ERR);
    EXPECT_EQ(d.asyncrequest.load(), ZORVEX_EVENT_SINGLEFRAME);
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_FAILED, 1));
    EXPECT_EQ(d.asyncblock.data, frame);
    EXPECT_EQ(cam.liveReads(), liveReads);
    EXPECT_EQ(count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY), delivered);

    // Once it was served, a new request is taken.
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return d.asyncrequest.load() == 0 && d.singlereading.load() == 0; }));
    EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, other), ERR);
    EXPECT_TRUE(waitForCount(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY, delivered + 1));
    StopZORVEXLive(h);
}

// Release ends an asynchronous single-frame read that still waits on a
// failing camera (default limit: 60 s), so the camera goes once the read has
// ended, neither under it nor kept alive for it.
TEST_F(WorkersThreaded, ReleaseEndsAWaitingAsynchronousRead) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ScriptCamera& cam = camera();
    cam.single.otherwise = ERR;
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return cam.singleReads() > 2; }));
    EXPECT_EQ(CloseZORVEX(h), 0u);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(record().qcam.load(), nullptr);
    EXPECT_FALSE(log.contains("still in use"));
    const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].param, ZORVEX_SINGLEFRAME_FAILED);
    EXPECT_EQ(events[0].handle, h);
    EXPECT_EQ(record().asyncrequest.load(), 0);
}

TEST_F(WorkersThreaded, RequestWithoutCameraIsDropped) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    record(3).asyncrequest = ZORVEX_EVENT_LIVEFRAME;
    record(4).asyncrequest = ZORVEX_EVENT_SINGLEFRAME;
    ASSERT_TRUE(waitForCount(ZORVEX_EVENT_NOCAMERA, 0, 2));
    for (const Event& e : CallbackRecorder::all()) {
        EXPECT_EQ(e.handle, nullptr);
        EXPECT_EQ(e.ptr, nullptr);
    }
    EXPECT_EQ(record(3).asyncrequest.load(), 0);
    EXPECT_EQ(record(4).asyncrequest.load(), 0);
}

// A request always comes with its buffer; one found without (a record set
// by hand) is left alone rather than read into nothing.
TEST_F(WorkersThreaded, RequestWithoutItsBufferIsLeftAlone) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    scanAndOpen();
    ScriptCamera& cam = camera();
    cam.flagquit = 0;
    ASSERT_EQ(record().asyncblock.data, nullptr);
    for (uint16_t request : {ZORVEX_EVENT_LIVEFRAME, ZORVEX_EVENT_SINGLEFRAME}) {
        record().asyncrequest = request;
        Sleep(500);  // the workers poll many times meanwhile
        EXPECT_EQ(record().asyncrequest.load(), request);
        record().asyncrequest = 0;
    }
    EXPECT_EQ(cam.liveReads(), 0u);
    EXPECT_EQ(cam.singleReads(), 0u);
}

TEST_F(WorkersThreaded, QuitEndsThemForGood) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    zorvex_handle* h = scanAndOpen();
    ZORVEXQuit();
    EXPECT_TRUE(CallbackRecorder::waitFor([] { return LibraryThreadsRunning() == 0; }));
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    zcallback::quit = 0;
    EXPECT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(LibraryThreadsRunning(), 0u) << "never restarted";
    Sleep(100);
    EXPECT_TRUE(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).empty());
}

// The workers of a record without a camera wait for a wake-up instead of
// looking every 20 ms: an open, a request filed and the quit flag ring them,
// and each answers at once rather than at its next look, 200 ms after its
// wait began. The clock runs slowly, so that half of that outlasts a
// starved sanitized run (a pause the host makes meanwhile is added); a
// worker is given a moment of real time to settle into its wait first.
class WorkerWakeUpsThreaded : public CaptureFixture {
protected:
    static constexpr double LOOK_AGAIN_MS = 200;
    static constexpr double AT_ONCE_MS = LOOK_AGAIN_MS / 2;
    static constexpr double TABLE_PAUSES_MS = 10 + 5;  // before the first table and between the two

    void SetUp() override {
        CaptureFixture::SetUp();
        platform::clock::setScale(test::scaleKeeping(AT_ONCE_MS - TABLE_PAUSES_MS, test::STARVED_SANITIZED_REAL_MS));
    }

    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

    // Platform ms from `since` (a tick) to the first event of the kind.
    static double answeredAfter(uint32_t since, uint32_t event) {
        if (!CallbackRecorder::waitFor([&] { return !CallbackRecorder::of(event).empty(); })) return 1e9;
        return double(CallbackRecorder::of(event).front().tick - since);
    }
};

// The live worker of the record a scan filled still waits as for an empty
// one; the open wakes it, and the tables follow their two pauses.
TEST_F(WorkerWakeUpsThreaded, OpenReportsTheTablesAtOnce) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    plug(1, "ZRVTEST-01");
    settle();
    const test::StallWatch stalls;
    const uint32_t opened = timeGetTime();
    ASSERT_NE(OpenZORVEX("ZRVTEST-01"), nullptr);
    EXPECT_LT(answeredAfter(opened, ZORVEX_EVENT_CONTROLAVAILABLE), AT_ONCE_MS + stalls.longestMs());
    EXPECT_TRUE(CallbackRecorder::waitFor([] { return !CallbackRecorder::of(ZORVEX_EVENT_CONTROLRANGES).empty(); }));
}

// A request left on a record without a camera (by hand: a close withdraws
// every request) is dropped with 9509 as soon as a program files one on its
// own camera. It is left once every worker of an empty record waits, having
// seen the open's wake-up: from then on only a wake-up or a worker's own
// look, 200 ms after its wait began, answers it. An answer before the filing
// is that look; earlier, the worker did not wait.
TEST_F(WorkerWakeUpsThreaded, AFiledRequestWakesTheWorkersOfEmptyRecords) {
    constexpr uint32_t EMPTY_RECORD_WORKERS = 2 * (MAXDEVICE - 1);
    constexpr DWORD LEFT_ALONE_MS = DWORD(LOOK_AGAIN_MS / 4);
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    plug(0, "ZRVTEST-00");
    const uint32_t opened = timeGetTime();
    zorvex_handle* h = OpenZORVEX("ZRVTEST-00");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(CallbackRecorder::waitFor([] { return WorkersAwaitingWakeUp() == EMPTY_RECORD_WORKERS; }))
        << WorkersAwaitingWakeUp() << " workers of empty records wait";
    record(3).asyncrequest = ZORVEX_EVENT_SINGLEFRAME;
    Sleep(LEFT_ALONE_MS);
    const test::StallWatch stalls;
    const uint32_t filed = timeGetTime();
    uint32_t w = 0, ht = 0, bpp = 8, ch = 1;
    uint8_t frame[64] = {};
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([] { return !CallbackRecorder::of(ZORVEX_EVENT_NOCAMERA).empty(); }));
    const uint32_t answered = CallbackRecorder::of(ZORVEX_EVENT_NOCAMERA).front().tick;
    if (int32_t(answered - filed) < 0) {
        EXPECT_GE(double(answered - opened), LOOK_AGAIN_MS) << "the worker did not wait";
    } else {
        EXPECT_LT(double(answered - filed), AT_ONCE_MS + stalls.longestMs());
    }
    EXPECT_EQ(record(3).asyncrequest.load(), 0);
}

// On a clock that barely moves, only the quit's wake-up can end the waits
// before ZORVEXQuit stops waiting for the threads.
TEST_F(WorkerWakeUpsThreaded, QuitEndsThemAtOnce) {
    platform::clock::setScale(0.001);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    settle();
    ZORVEXQuit();
    EXPECT_EQ(LibraryThreadsRunning(), 0u);
    EXPECT_FALSE(log.contains("did not end"));
}

// A thread that cannot start fails the first start; the next start runs
// only the workers still missing.
TEST(WorkerStart, RetriesOnlyTheMissing) {
    static std::atomic<int> allowed{5};
    SetLibraryThreadLauncher([](std::function<void()> body) {
        if (allowed.fetch_sub(1) <= 0) return false;
        std::thread(std::move(body)).detach();
        return true;
    });
    EXPECT_EQ(InitZORVEXResource(), ZORVEX_ERROR);
    EXPECT_EQ(LibraryThreadsRunning(), 5u);
    SetLibraryThreadLauncher(nullptr);
    EXPECT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(LibraryThreadsRunning(), 2 * MAXDEVICE);
    EXPECT_EQ(InitZORVEXResource(), 0u);
    EXPECT_EQ(LibraryThreadsRunning(), 2 * MAXDEVICE);
    ZORVEXQuit();
    EXPECT_TRUE(CallbackRecorder::waitFor([] { return LibraryThreadsRunning() == 0; }));
}

}  // namespace

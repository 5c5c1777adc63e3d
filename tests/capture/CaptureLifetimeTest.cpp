// How long the library may use what the caller gave it, and what runs when
// threads start, stop, open and close one camera at once: stop, cancel and
// close return only once no worker writes into the caller's buffer and no
// frame event follows the stop event; close and release refuse to run inside
// a frame callback; a UI thread stopping while another restarts video, and
// two threads opening and closing one camera, end and leave one stream.
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/capture/CaptureFixture.h"
#include "tests/support/ThreadState.h"

namespace {

using namespace capturetest;

// Longest a frame or a loop may take on a loaded machine (sanitizers), in
// real milliseconds.
constexpr int PATIENCE_MS = 60000;
constexpr uint8_t UNTOUCHED = 0xEE;
constexpr uint32_t K28_MONO = 4001, K28_COLOUR = 4005;

size_t count(uint32_t event, uint64_t param) { return CallbackRecorder::of(event, param).size(); }

bool allUntouched(const std::vector<uint8_t>& buffer) {
    for (uint8_t b : buffer) {
        if (b != UNTOUCHED) return false;
    }
    return true;
}

// No 9503/10004 after the stream's 9503/10005.
bool stopEventIsLast() {
    const std::vector<Event> events = CallbackRecorder::of(ZORVEX_EVENT_LIVEFRAME);
    return !events.empty() && events.back().param == ZORVEX_LIVE_STOPPED;
}

// Runs `body` on two threads until `platformMs` of the platform clock have
// passed and each body has run twice (a starved machine may take longer
// than the window for one round); a thread that does not come back ends the
// test program, as a hung call would otherwise hang it.
void runTogether(double platformMs, const std::function<void()>& first, const std::function<void()>& second) {
    std::atomic<bool> done{false};
    std::atomic<int> finished{0};
    std::atomic<uint32_t> rounds[2] = {{0}, {0}};
    const auto loop = [&](const std::function<void()>& body, std::atomic<uint32_t>& round) {
        while (!done.load()) {
            body();
            ++round;
        }
        finished.fetch_add(1);
    };
    std::thread a(loop, std::cref(first), std::ref(rounds[0]));
    std::thread b(loop, std::cref(second), std::ref(rounds[1]));
    const double until = platform::clock::nowMs() + platformMs;
    while (platform::clock::nowMs() < until) Sleep(10);
    CallbackRecorder::waitFor([&] { return rounds[0].load() >= 2 && rounds[1].load() >= 2; }, PATIENCE_MS);
    done = true;
    if (!CallbackRecorder::waitFor([&] { return finished.load() == 2; }, PATIENCE_MS)) {
        ADD_FAILURE() << "a call on one of the threads never returned";
        std::_Exit(1);
    }
    a.join();
    b.join();
}

// ---- A scripted camera: reads that take as long as the test says ----

class LifetimeThreaded : public CaptureFixture {
protected:
    // Unscaled, so the library's deadlines (10 s) stay far beyond what a
    // loaded machine's scheduling adds to the scripted reads.
    void SetUp() override {
        CaptureFixture::SetUp();
        platform::clock::setScale(1);
        SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
        h = scanAndOpen();
        buffer.assign(64, 0);
    }

    uint32_t requestLive() { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()); }
    uint32_t requestSingle() { return GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer.data()); }

    zorvex_handle* h = nullptr;
    uint32_t w = 0, ht = 0, bpp = 8, ch = 1;
    std::vector<uint8_t> buffer;
};

// The stop lands while the worker is inside a read (400 ms of platform
// time): it returns only after the read wrote its frame and sent its event.
TEST_F(LifetimeThreaded, StopWaitsForTheWorkersRead) {
    ScriptCamera& cam = camera();
    std::atomic<bool> inside{false};
    cam.onLiveRead = [&](uint32_t n) {
        if (n != 2) return;
        inside = true;
        Sleep(400);
    };
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(requestLive(), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return inside.load(); }));

    EXPECT_EQ(StopZORVEXLive(h), 0u);
    std::fill(buffer.begin(), buffer.end(), UNTOUCHED);
    Sleep(600);
    EXPECT_TRUE(allUntouched(buffer)) << "written after the stop returned";
    EXPECT_TRUE(stopEventIsLast());
    EXPECT_EQ(count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY), 2u) << "the read in flight was delivered";
    EXPECT_EQ(record().asyncrequest.load(), 0);
}

// A cancel while the worker's single-frame read is inside a failing attempt
// (300 ms each) returns after that read ended and reported.
TEST_F(LifetimeThreaded, CancelWaitsForTheWorkersSingleRead) {
    ScriptCamera& cam = camera();
    cam.single.otherwise = ERR;
    cam.failPauseMs = 300;
    EXPECT_EQ(requestSingle(), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return cam.singleReads() >= 1; }));

    EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_EQ(count(ZORVEX_EVENT_SINGLEFRAME, ZORVEX_SINGLEFRAME_FAILED), 1u) << "answered before the cancel returned";
    const uint32_t reads = cam.singleReads();
    Sleep(700);
    EXPECT_EQ(cam.singleReads(), reads);
    EXPECT_EQ(CallbackRecorder::of(ZORVEX_EVENT_SINGLEFRAME).size(), 1u);
    EXPECT_EQ(record().asyncrequest.load(), 0);
}

// What a frame callback does with the library, on the worker it runs on.
struct InsideCallback {
    static inline zorvex_handle* camera = nullptr;
    static inline std::atomic<int> frames{0};
    static inline std::atomic<bool> called{false};
    static inline uint32_t closeResult = 0, releaseResult = 0, stopResult = 0;
    static inline uint32_t tookMs = 0;
    // Half the library's 10 s wait for its worker: a call that waited for
    // it lasts twice this, a starved one that did not never does.
    static constexpr uint32_t AT_ONCE_MS = 5000;
    static inline bool stopInstead = false;

    static uint32_t callback(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr) {
        CallbackRecorder::callback(handle, event, param, ptr);
        if (event != ZORVEX_EVENT_LIVEFRAME || param != ZORVEX_LIVEFRAME_READY || ++frames != 2) return 0;
        const uint32_t start = timeGetTime();
        if (stopInstead) {
            stopResult = StopZORVEXLive(camera);
        } else {
            closeResult = CloseZORVEX(camera);
            releaseResult = ReleaseZORVEXResource();
        }
        tookMs = timeGetTime() - start;
        called = true;
        return 0;
    }
};

// Close and release would wait for the very worker they run on: both are
// refused at once with a line in the log, and the camera stays usable.
TEST_F(LifetimeThreaded, CloseAndReleaseInsideACallbackAreRefused) {
    InsideCallback::camera = h;
    SetZORVEXCallBack(&InsideCallback::callback, ASYNC);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(requestLive(), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([] { return InsideCallback::called.load(); }));
    EXPECT_EQ(InsideCallback::closeResult, ERR);
    EXPECT_EQ(InsideCallback::releaseResult, ERR);
    // At once: short of the 10 s a wait for the worker would end at, by
    // more than a starved process takes.
    EXPECT_LT(InsideCallback::tookMs, InsideCallback::AT_ONCE_MS) << "platform milliseconds";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|CloseZORVEX|not allowed in a callback on the library's worker"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZORVEX|ReleaseZORVEXResource|not allowed in a callback on the library's worker"));
    EXPECT_EQ(record().isopen.load(), 1);
    EXPECT_TRUE(CallbackRecorder::waitFor([] { return InsideCallback::frames.load() >= 4; })) << "still streaming";

    // From the caller's own thread the camera goes as usual.
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(CloseZORVEX(h), 0u);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(record().qcam.load(), nullptr);
    EXPECT_FALSE(log.contains("still in use"));
}

// A stop from inside the frame callback does not wait for its own worker;
// its stop event is the stream's last.
TEST_F(LifetimeThreaded, StopInsideACallbackEndsTheStream) {
    InsideCallback::camera = h;
    InsideCallback::stopInstead = true;
    SetZORVEXCallBack(&InsideCallback::callback, ASYNC);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(requestLive(), ERR);
    ASSERT_TRUE(CallbackRecorder::waitFor([] { return InsideCallback::called.load(); }));
    EXPECT_EQ(InsideCallback::stopResult, 0u);
    EXPECT_LT(InsideCallback::tookMs, InsideCallback::AT_ONCE_MS);
    Sleep(300);
    EXPECT_TRUE(stopEventIsLast());
    EXPECT_EQ(count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY), 2u);
    EXPECT_EQ(record().asyncrequest.load(), 0);
}

// ---- The 1920 x 1200 family streaming at its real frame rate ----

class LifetimeStreamingThreaded : public CaptureFixture, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        h = openStreamingCamera(GetParam());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        length = GetZORVEXMemLength(h);
        ASSERT_GT(length, 0u);
    }

    void TearDown() override {
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        CaptureFixture::TearDown();
    }

    zorvex_handle* h = nullptr;
    char id[ZORVEX_ID_LENGTH] = {};
    uint32_t length = 0;
};

// Asynchronous 16-bit live video, debayered where the camera has colour,
// stopped after its first frame and the buffer freed at once (the sanitizer
// build sees any later write); nothing is written or reported after the stop.
TEST_P(LifetimeStreamingThreaded, BufferIsFreeOnceStopReturns) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ASYNC);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 640, 480), 0u);  // keeps the sanitizer builds' frames quick
    if (GetParam() == K28_COLOUR) SetZORVEXDebayerOnOff(h, 1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CallbackRecorder::clear();
        auto* frame = static_cast<uint8_t*>(std::malloc(length));
        ASSERT_NE(frame, nullptr);
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        EXPECT_EQ(GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame), ERR);
        ASSERT_TRUE(CallbackRecorder::waitFor(
            [] { return count(ZORVEX_EVENT_LIVEFRAME, ZORVEX_LIVEFRAME_READY) >= 1; }, PATIENCE_MS));
        EXPECT_EQ(StopZORVEXLive(h), 0u);
        std::memset(frame, UNTOUCHED, length);
        Sleep(50);
        size_t changed = 0;
        for (uint32_t i = 0; i < length; ++i) changed += frame[i] != UNTOUCHED;
        EXPECT_EQ(changed, 0u) << "bytes written after the stop returned";
        std::free(frame);
        Sleep(50);
        EXPECT_TRUE(stopEventIsLast());
    }
}

// A UI thread presses Stop over and over while a capture thread restarts
// live video and reads frames: every call returns, and afterwards one stream
// starts, delivers and stops as usual.
TEST_P(LifetimeStreamingThreaded, StopWhileAnotherThreadRestarts) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    std::vector<uint8_t> frame(length);
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
    std::atomic<uint32_t> starts{0}, stops{0};
    runTogether(
        3000,
        [&] {
            BeginZORVEXLive(h);
            ++starts;
            for (int i = 0; i < 3; ++i) GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame.data());
        },
        [&] {
            StopZORVEXLive(h);
            ++stops;
            Sleep(1);
        });
    EXPECT_GT(starts.load(), 1u);
    EXPECT_GT(stops.load(), 1u);

    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "no I/O thread outlives the stop";
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_TRUE(CallbackRecorder::waitFor(
        [&] { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame.data()) == 0; }, PATIENCE_MS));
}

// Two threads each open, program, expose one frame and close the same camera
// in a loop: the opens and closes never leave two streams or a stream on a
// closed camera, and the camera works afterwards.
TEST_P(LifetimeStreamingThreaded, OpenAndCloseFromTwoThreads) {
    SetZORVEXCallBack(&CallbackRecorder::callback, ZORVEX_CALLBACK_SYNC);
    EXPECT_EQ(CloseZORVEX(h), 0u);
    std::atomic<uint32_t> delivered{0};
    const auto cycle = [&] {
        std::vector<uint8_t> frame(length);
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        zorvex_handle* mine = OpenZORVEX(id);
        if (mine == nullptr) return;
        InitZORVEX(mine);
        SetZORVEXSingleFrameTimeOut(mine, 1000);
        ExpZORVEXSingleFrame(mine);
        if (GetZORVEXSingleFrame(mine, &w, &ht, &bpp, &ch, frame.data()) == 0) ++delivered;
        CloseZORVEX(mine);
    };
    runTogether(3000, cycle, cycle);
    EXPECT_EQ(record().isopen.load(), 0);
    EXPECT_EQ(record().Live.load(), 0);
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "no stream left on the closed camera";

    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitZORVEX(h), 0u);
    SetZORVEXSingleFrameTimeOut(h, 0);
    std::vector<uint8_t> frame(length);
    uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, frame.data()), 0u);
}

// A start that queued for the record's stream lock behind a close (another
// thread's, held up here by the lock as by a call under way) gets it only
// once the camera is closed: it is refused and starts no stream on the
// closed camera, which opens and delivers again afterwards.
TEST_P(LifetimeStreamingThreaded, AStartQueuedBehindACloseIsRefused) {
    struct Start {
        const char* name;
        uint32_t (*call)(zorvex_handle*);
    };
    const Start starts[] = {{"ExpZORVEXSingleFrame", ExpZORVEXSingleFrame}, {"BeginZORVEXLive", BeginZORVEXLive}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        record().streamlock.lock();
        std::atomic<pid_t> closer{0}, starter{0};
        std::atomic<bool> closed{false}, started{false};
        std::atomic<uint32_t> answer{0};
        std::thread close([&] {
            closer = test::threadId();
            CloseZORVEX(h);
            closed = true;
        });
        const bool closeWaits =
            test::waitAsleep(closer, [] { return true; }, [&] { return closed.load(); }, PATIENCE_MS);
        std::thread begin([&] {
            starter = test::threadId();
            answer = start.call(h);
            started = true;
        });
        const bool startWaits = test::waitAsleep(
            starter, [] { return record().streamwaiters.load() == 1; }, [&] { return started.load(); }, PATIENCE_MS);
        record().streamlock.unlock();
        close.join();
        begin.join();
        ASSERT_TRUE(closeWaits && startWaits) << "the close and the start did not queue for the lock in turn";
        EXPECT_EQ(answer.load(), ZORVEX_ERROR);
        EXPECT_EQ(record().isopen.load(), 0);
        EXPECT_EQ(record().Live.load(), 0);
        EXPECT_EQ(record().ioThreadRunning.load(), 0) << "a stream runs on the closed camera";

        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(InitZORVEX(h), 0u);
        std::vector<uint8_t> frame(length);
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        EXPECT_TRUE(CallbackRecorder::waitFor(
            [&] { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, frame.data()) == 0; }, PATIENCE_MS));
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(K28, LifetimeStreamingThreaded, testing::Values(K28_MONO, K28_COLOUR),
                         [](const testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

}  // namespace

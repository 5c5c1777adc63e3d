// Live video while the camera takes no control transfer: a read stops at the
// first write the camera did not take, so each read tries a few transfers
// (the camera's request log) and answers within about a frame and one failed
// request's recovery of the library's clock, and a stop or close from
// another thread waits for one such read at most (and the recoveries of its
// own writes). Once the camera answers again, frames come, carrying what was
// set meanwhile.
#include <atomic>
#include <thread>

#include "tests/alltypes/FailingCamera.h"

namespace {

constexpr double STREAM_US = 20000, STREAM_SET_US = 30000;
// The pause the transport's recovery of a failed request makes (its tone).
constexpr double RECOVERY_MS = 100;
// Past a read's bound: the clock runs slow enough that it outlasts a host
// that starves the process.
constexpr double ROOM_MS = 400;
constexpr size_t MOST_TRANSFERS_PER_READ = 4;
// A stop or close sends a few writes of its own, each failing with its
// recovery.
constexpr double STOP_WRITES = 3;
constexpr int READS = 5;

class LiveWhileCameraFails : public FailingCamera {
protected:
    // Live video of the corner; a frame's length from the camera's record.
    void startLive() {
        ASSERT_NO_FATAL_FAILURE(setUpCorner(true, STREAM_US));
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        sim::FrameTime t;
        ASSERT_NO_FATAL_FAILURE(nextFrame(true, &t));
        expectExposedFor(t, STREAM_US);
        frameMs_ = t.lengthMs;
    }

    // Every control transfer fails from here, and a set leaves the reads
    // something to send: the set's answer.
    uint32_t failAndSet() {
        platform::clock::setScale(test::scaleKeeping(ROOM_MS, test::STARVED_SANITIZED_REAL_MS));
        device->log().clear();
        device->faults().failControl(sim::FaultPlan::kAny, FAIL_ALWAYS);
        return SetZORVEXParam(h, CONTROL_EXPOSETIME, STREAM_SET_US);
    }

    // The longest a read may take while the camera fails (library ms), and
    // a stop or close beside one.
    double readBoundMs() const { return frameMs_ + RECOVERY_MS + ROOM_MS; }
    double stopBoundMs() const { return readBoundMs() + STOP_WRITES * RECOVERY_MS; }

    // One read; its control transfers and its time on the library's clock.
    void timedRead(size_t* transfers, double* ms) {
        Picture p;
        const size_t before = device->log().count(sim::LogEntry::Kind::Control);
        const double from = platform::clock::nowMs();
        GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
        *ms = platform::clock::nowMs() - from;
        *transfers = device->log().count(sim::LogEntry::Kind::Control) - before;
    }

    // The camera answers again: live frames come, of the exposure set while
    // it failed (set again where that set answered the error).
    void answerAgain(uint32_t set) {
        device->faults().clear();
        platform::clock::setScale(row().clockScale);
        if (set != 0) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, STREAM_SET_US), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(expectExposed(true, STREAM_SET_US, "once the camera answers"));
    }

    // Reads in a second thread while every control transfer fails; `call`
    // (a stop or a close) on this thread once two have answered waits for
    // the read under way at most.
    void callBesideReads(const char* what, uint32_t (*call)(zorvex_handle*)) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(startLive());
        failAndSet();
        uint8_t* buffer = frameBuffer();
        std::atomic<int> reads{0};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done) {
                Picture p;
                GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
                ++reads;
            }
        });
        const bool reading = test::waitFor([&] { return reads >= 2; }, test::CAMERA_PATIENCE_MS);
        const double from = platform::clock::nowMs();
        const uint32_t answered = call(h);
        const double ms = platform::clock::nowMs() - from;
        done = true;
        reader.join();
        ASSERT_TRUE(reading) << "no read answered";
        EXPECT_EQ(answered, 0u);
        EXPECT_LE(ms, stopBoundMs()) << what << " waited behind the reads";
        EXPECT_GT(failedControls(), 0u) << "the reads sent nothing";
    }

    double frameMs_ = 0;
};

// Each read tries a few transfers and answers soon; frames come again
// once the camera answers.
TEST_P(LiveWhileCameraFails, EachReadTriesFewTransfersAndAnswersSoon) {
    ASSERT_NO_FATAL_FAILURE(startLive());
    const uint32_t set = failAndSet();
    size_t tried = 0;
    for (int i = 0; i < READS; ++i) {
        SCOPED_TRACE(testing::Message() << "read " << i);
        size_t transfers = 0;
        double ms = 0;
        timedRead(&transfers, &ms);
        tried += transfers;
        ASSERT_LE(transfers, MOST_TRANSFERS_PER_READ);
        ASSERT_LE(ms, readBoundMs()) << "a frame lasts " << frameMs_ << " ms";
    }
    EXPECT_GT(tried, 0u) << "no read sent what the set left to it";
    ASSERT_NO_FATAL_FAILURE(answerAgain(set));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A stop from another thread waits for the read under way at most; live
// video begins again and delivers once the camera answers.
TEST_P(LiveWhileCameraFails, StopIsNotHeldBehindTheReads) {
    ASSERT_NO_FATAL_FAILURE(callBesideReads("the stop", StopZORVEXLive));
    device->faults().clear();
    platform::clock::setScale(row().clockScale);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(answerAgain(ZORVEX_ERROR));
}

TEST_P(LiveWhileCameraFails, CloseIsNotHeldBehindTheReads) {
    ASSERT_NO_FATAL_FAILURE(callBesideReads("the close", CloseZORVEX));
    h = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Threaded, LiveWhileCameraFails, ::testing::ValuesIn(tableRowsOf({3002, 4038, 4045})),
                         tableRowName);

}  // namespace

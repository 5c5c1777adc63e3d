// CancelZORVEXExposingAndReadout from another thread while GetZORVEXSingleFrame
// waits for the frame's first packet: the read ends by the cancel, which
// ends the transfer the read waits on (the camera's log shows it aborted
// before the cancel's command came), not at the end of that transfer's
// wait. On the WinUSB driver, where a transfer that waited out its time
// ends otherwise than an aborted one (on CyUSB the endpoint aborts it
// itself at its time-out).
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "OldCcdFixture.h"
#include "tests/support/ThreadState.h"
#include "tests/support/Wait.h"

namespace {

using namespace oldccdtest;

constexpr uint32_t CANCELLED_K24 = 893;
// Under 3 s: the read waits for the frame within the camera's frame read.
constexpr double CANCELLED_EXPOSURE_US = 2e6;
constexpr DWORD CANCEL_AFTER_MS = 100;
constexpr uint32_t TRANSFER_ABORTED = 995;
constexpr double READ_PATIENCE_MS = 20000;  // ERROR_OPERATION_ABORTED

class CancelEndsTheWaitThreaded : public OldCcdFixture {};

TEST_F(CancelEndsTheWaitThreaded, TheWaitingTransferIsAborted) {
    ASSERT_NO_FATAL_FAILURE(openModel(CANCELLED_K24));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, CANCELLED_EXPOSURE_US), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    std::atomic<uint32_t> read{0};
    std::atomic<bool> done{false};
    Picture p;
    device->log().clear();
    std::thread reader([&] {
        read = readSingle(&p);
        done = true;
    });
    // The read has asked the camera for its frame, and waits.
    const bool asked = test::waitFor([&] { return done || !device->log().entries().empty(); }, READ_PATIENCE_MS);
    Sleep(CANCEL_AFTER_MS);
    const bool waited = asked && !done;
    EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    reader.join();
    ASSERT_TRUE(waited) << "the read ended before the cancel";
    EXPECT_EQ(read.load(), ZORVEX_ERROR);
    bool aborted = false;
    for (const sim::LogEntry& e : device->log().entries()) {
        if (e.kind == sim::LogEntry::Kind::BulkOut && e.endpoint == COMMAND_PIPE) break;
        aborted = aborted ||
                  (e.kind == sim::LogEntry::Kind::BulkIn && e.endpoint != STATUS_PIPE && e.status == TRANSFER_ABORTED);
    }
    EXPECT_TRUE(aborted) << "the read's transfer waited out its time before the cancel's command";
}

// An abort button pressed while a read waits for its frame, and the
// capture thread starting the next exposure as soon as that read has
// failed: the cancel's command to drop the frame may reach the camera just
// after that start, yet the read of the new exposure delivers its frame
// rather than wait for one the camera dropped.
constexpr int CANCEL_START_ROUNDS = 10;
constexpr double CANCEL_START_EXPOSURE_US = 300000;
constexpr DWORD CANCEL_START_AFTER_MS = 50;
constexpr double NO_LIMIT_MS = 600000;

class CancelBesideAStartThreaded : public OldCcdFixture {};

TEST_F(CancelBesideAStartThreaded, TheNextExposureDelivers) {
    ASSERT_NO_FATAL_FAILURE(openModel(CANCELLED_K24));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, CANCEL_START_EXPOSURE_US), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, static_cast<uint32_t>(NO_LIMIT_MS)), 0u);
    EnableZORVEXMessage(false);  // log lines would order the two threads
    int stuck = 0;
    for (int round = 0; round < CANCEL_START_ROUNDS && stuck == 0; ++round) {
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        std::thread abort([&] {
            Sleep(CANCEL_START_AFTER_MS);
            EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        });
        Picture p;
        const uint32_t cancelled = readSingle(&p);
        const uint32_t started = ExpZORVEXSingleFrame(h);
        abort.join();
        EXPECT_EQ(cancelled, ZORVEX_ERROR);
        ASSERT_EQ(started, 0u);
        startRead();
        if (!readEnds(READ_ROOM_MS)) {
            ++stuck;
            CancelZORVEXExposingAndReadout(h);  // frees the read
            readEnds(READ_ROOM_MS);
        }
        EXPECT_EQ(readResult, 0u) << "round " << round;
    }
    EnableZORVEXMessage(true);
    EXPECT_EQ(stuck, 0) << "a read waited for a frame its camera had dropped";
}

// The same turn forced: the cancel is held at its abort of the waiting
// transfer, after it marked the exposure cancelled (which ends the read
// too), while the capture thread starts the next exposure. The start waits
// for the cancel to end (asleep in a lock until the abort is let go), so the
// camera takes the command to drop the old exposure before the new one's
// register block, and the new one's read delivers. A start that ran
// meanwhile would reach the camera first, by the camera's request log, and
// its read would wait for a frame the camera dropped.
constexpr uint8_t DROP_FRAME = 0xFF;  // the command's first byte

TEST_F(CancelBesideAStartThreaded, TheStartWaitsForTheCancelsCommand) {
    ASSERT_NO_FATAL_FAILURE(openModel(CANCELLED_K24));
    ASSERT_EQ(SetZORVEXBinMode(h, 4, 4), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, CANCEL_START_EXPOSURE_US), 0u);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, static_cast<uint32_t>(NO_LIMIT_MS)), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    startRead();
    device->faults().holdAborts(sim::FaultPlan::kAny);
    std::atomic<uint32_t> cancelled{1};
    std::thread abort([&] { cancelled = CancelZORVEXExposingAndReadout(h); });
    const bool held = test::waitFor([&] { return readDone && device->faults().abortsWaiting() == 1; },
                                    READ_PATIENCE_MS);
    device->log().clear();
    const uint32_t blocks = camera->blocksReceived();
    std::atomic<pid_t> startThread{0};
    std::atomic<uint32_t> started{1};
    std::atomic<bool> startDone{false};
    std::thread start([&] {
        startThread = test::threadId();
        started = ExpZORVEXSingleFrame(h);
        startDone = true;
    });
    // The start reaches the camera, or sleeps where only a lock stops it.
    test::waitAsleep(startThread, [] { return true; },
                     [&] { return startDone || camera->blocksReceived() != blocks; }, READ_PATIENCE_MS);
    device->faults().releaseAborts();
    abort.join();
    start.join();
    ASSERT_TRUE(held) << "the read did not end, or the cancel was not held at its abort";
    EXPECT_TRUE(readEnds(READ_ROOM_MS));
    EXPECT_EQ(readResult, ZORVEX_ERROR);
    EXPECT_EQ(cancelled.load(), 0u);
    ASSERT_EQ(started.load(), 0u);
    // Where each first came in the camera's request log.
    const std::vector<sim::LogEntry> log = device->log().entries();
    const auto first = [&](const std::function<bool(const sim::LogEntry&)>& is) {
        return static_cast<size_t>(std::find_if(log.begin(), log.end(), is) - log.begin());
    };
    const size_t drop = first([](const sim::LogEntry& e) {
        return e.kind == sim::LogEntry::Kind::BulkOut && e.endpoint == COMMAND_PIPE && !e.data.empty() &&
               e.data[0] == DROP_FRAME;
    });
    const size_t block = first(
        [](const sim::LogEntry& e) { return e.kind == sim::LogEntry::Kind::Control && e.request == REGISTER_BLOCK; });
    ASSERT_LT(drop, log.size()) << "the cancel sent no command to drop the frame";
    ASSERT_LT(block, log.size()) << "the start sent no register block";
    EXPECT_LT(drop, block) << "the start reached the camera (request " << block
                           << ") before the cancel's command (request " << drop << ")";
    startRead();
    const bool delivered = readEnds(READ_ROOM_MS);
    if (!delivered) {
        CancelZORVEXExposingAndReadout(h);  // frees the read
        readEnds(READ_ROOM_MS);
    }
    EXPECT_TRUE(delivered) << "the read waited for a frame its camera had dropped";
    EXPECT_EQ(readResult, 0u);
}

}  // namespace

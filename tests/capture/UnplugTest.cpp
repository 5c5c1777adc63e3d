// A camera pulled out while a capture program uses it through the C API
// alone. Every transfer the ring queues again is refused at once, so the
// library must not spin: recoveries over a stretch of platform time stay
// few, the log keeps a count instead of a line per round, the caller's reads
// fail without touching more than a frame, and the stop still ends the
// stream. The camera's record keeps its dead device until it is closed and
// then released or scanned past; plugged in again, a new scan finds it and
// it opens and streams again.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/capture/K28Fixture.h"
#include "core/UsbStreamReader.h"

namespace {

using namespace capturetest;

constexpr double UNPLUGGED_SCALE = 100;  // platform milliseconds per real one while the camera is gone
constexpr double WATCH_MS = 4000;        // platform time watched after the first recovery
constexpr uint8_t BEHIND_FRAME = 0xA5;      // what lies behind the frame in the caller's buffer
constexpr size_t TAIL_BYTES = 4096;      // how much of it is checked
constexpr int UNPLUG_PATIENCE_MS = 60000;       // real time, for a slow or loaded machine (within the case's limit)

class Unplug : public K28Fixture {
protected:
    void setRegion(uint32_t mode) {
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 64, 32, 48, 24), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    }

    void readLiveFrames(int count) {
        for (int n = 0; n < count; ++n) {
            ASSERT_TRUE(CallbackRecorder::waitFor(
                [&] { return GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data()) == 0; }, UNPLUG_PATIENCE_MS));
            EXPECT_TRUE(regionMatches(64, 32)) << "frame " << n;
        }
    }

    void readSingleFrame() {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        ASSERT_EQ(GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer.data()), 0u);
        EXPECT_TRUE(regionMatches(64, 32));
    }

    // The bytes behind a 48 x 24 frame, set before a read and checked after.
    void markTail() { std::fill(tail(), tail() + TAIL_BYTES, BEHIND_FRAME); }
    bool tailUntouched() { return std::all_of(tail(), tail() + TAIL_BYTES, [](uint8_t b) { return b == BEHIND_FRAME; }); }
    uint8_t* tail() { return buffer.data() + 48 * 24; }

    uint32_t recoveries() { return record().streamreader.recoveries.load(); }

    // Watches the ring from the first recovery after the unplug for
    // WATCH_MS of platform time, `poll` standing for what the caller does
    // meanwhile; answers the recoveries and the platform time they took.
    template <class Poll>
    std::pair<uint32_t, double> watchRecoveries(uint32_t before, double unplugged, Poll&& poll) {
        EXPECT_TRUE(CallbackRecorder::waitFor([&] { return recoveries() != before; }, UNPLUG_PATIENCE_MS));
        const double end = platform::clock::nowMs() + WATCH_MS;
        while (platform::clock::nowMs() < end) poll();
        return {recoveries() - before, platform::clock::nowMs() - unplugged};
    }

    // The pauses (10, 20 ... 320 ms, then 500 ms) allow six rounds in the
    // first 630 ms and one per 500 ms after; a ring without them goes round
    // about a thousand times in 4000 ms. The watch can run long on a loaded
    // machine, so the bound follows the time it took.
    static void expectFewRecoveries(std::pair<uint32_t, double> watched, const char* what) {
        std::printf("%s: %u recoveries in %.0f platform ms after the unplug\n", what, watched.first, watched.second);
        EXPECT_GE(watched.first, 1u);
        EXPECT_LE(watched.first, 8 + uint32_t(watched.second / 500));
    }

    // The ring's and the I/O thread's lines since `from`: the first round
    // logs, later ones are counted.
    void expectQuietLog(size_t from) {
        const std::vector<std::string> lines = log.lines();
        const size_t failureLines = size_t(std::count_if(lines.begin() + long(from), lines.end(), [](const std::string& l) {
            return l.find("ZORVEX|QUSB|") == 0 || l.find("RETURN ERROR") != std::string::npos;
        }));
        EXPECT_LT(failureLines, 10u) << "the log floods";
    }

    // Closes and releases the record of the camera that is gone, plugs the
    // camera in again and opens it anew through a scan.
    void replugAndOpen() {
        platform::clock::setScale(1);
        EXPECT_EQ(CloseZORVEX(h), 0u);
        EXPECT_EQ(ReleaseZORVEXResource(), 0u);
        EXPECT_EQ(numdev.load(), 0u);
        EXPECT_EQ(ScanZORVEX(), 0u) << "a camera that is gone is not found";
        ASSERT_NO_FATAL_FAILURE(plugAndOpen());
    }
};

TEST_F(Unplug, LiveVideoFailsCleanlyWithoutSpinningAndStreamsAgainAfterARescan) {
    ASSERT_NO_FATAL_FAILURE(setRegion(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(readLiveFrames(2));

    platform::clock::setScale(UNPLUGGED_SCALE);
    const uint32_t before = recoveries();
    const size_t linesBefore = log.lines().size();
    const double unplugged = platform::clock::nowMs();
    plugged->unplug();
    // The caller goes on polling: a read delivers a whole frame of the
    // region (one queued before the unplug) or fails, and never writes past
    // the frame.
    uint32_t failed = 0;
    const auto watched = watchRecoveries(before, unplugged, [&] {
        markTail();
        const uint32_t r = GetZORVEXLiveFrame(h, &w, &ht, &bpp, &ch, buffer.data());
        if (r == 0) {
            EXPECT_TRUE(regionMatches(64, 32)) << "a torn frame";
        } else {
            EXPECT_EQ(r, ZORVEX_ERROR);
            ++failed;
        }
        EXPECT_TRUE(tailUntouched()) << "written past the frame";
        Sleep(1);
    });
    expectFewRecoveries(watched, "live");
    EXPECT_GT(failed, 0u);
    expectQuietLog(linesBefore);
    EXPECT_LE(log.count("ZORVEXRD|CMOSDLL|IoThread|QUsbWaitForData RETURN ERROR!"), 1u);

    // The stop wakes the ring from its pause: the stream ends, well within
    // a pause's length of platform time at the real rate.
    platform::clock::setScale(1);
    const double stopping = platform::clock::nowMs();
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_LT(platform::clock::nowMs() - stopping, 10000.0);
    EXPECT_EQ(record().ioThreadRunning.load(), 0);
    EXPECT_TRUE(log.contains("failed rounds in a row"));

    ASSERT_NO_FATAL_FAILURE(replugAndOpen());
    ASSERT_NO_FATAL_FAILURE(setRegion(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(readLiveFrames(3));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST_F(Unplug, SingleFrameReadFailsAtItsLimitWithoutSpinningAndWorksAgainAfterARescan) {
    constexpr uint32_t kExposureUs = 2000000;  // the camera is pulled while the read waits it out
    constexpr uint32_t kLimitMs = 3000;
    ASSERT_NO_FATAL_FAILURE(setRegion(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(readSingleFrame());

    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, kLimitMs), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, kExposureUs), 0u);
    platform::clock::setScale(UNPLUGGED_SCALE);
    const uint32_t started = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    std::atomic<bool> done{false};
    std::atomic<uint32_t> result{0};
    markTail();
    std::thread reader([&] {
        result = GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer.data());
        done = true;
    });
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return record().singlereading.load() != 0; }, UNPLUG_PATIENCE_MS));
    const uint32_t before = recoveries();
    const size_t linesBefore = log.lines().size();
    const double unplugged = platform::clock::nowMs();
    plugged->unplug();

    const auto watched = watchRecoveries(before, unplugged, [] { Sleep(10); });
    ASSERT_TRUE(CallbackRecorder::waitFor([&] { return done.load(); }, UNPLUG_PATIENCE_MS)) << "the read never ends";
    reader.join();
    EXPECT_EQ(result.load(), ZORVEX_ERROR) << "a read of a camera that is gone succeeds";
    EXPECT_TRUE(tailUntouched()) << "written past the frame";
    expectFewRecoveries(watched, "single frame");
    expectQuietLog(linesBefore);

    ASSERT_NO_FATAL_FAILURE(replugAndOpen());
    ASSERT_NO_FATAL_FAILURE(setRegion(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(readSingleFrame());
}

}  // namespace

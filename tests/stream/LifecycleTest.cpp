// Stream format, geometry and the start and stop rules of the reader,
// without a device behind the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "StreamTestUtil.h"
#include "platform/Clock.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace streamtest;

constexpr uint32_t kIndex = 3;  // not 0, so that "answers the index" is told apart from 0


class LifecycleTestThreaded : public ::testing::Test {
protected:
    void TearDown() override { clearRecord(kIndex); }

    CYDEV& record(uint16_t vendor, uint16_t product, int32_t ioType = ZORVEX_USBTYPE_CYUSB, void* handle = kHandle) {
        CYDEV& d = cydev[kIndex];
        d.handle = handle;
        d.vid = vendor;
        d.pid = product;
        d.ioType = ioType;
        d.qcam = &camera;
        d.chipmemory = camera.GetChipMemoryLength();
        return d;
    }

    TestCamera camera{4u << 20};
    test::LogCapture log;
};

TEST_F(LifecycleTestThreaded, FrameFormatByVendorAndProduct) {
    struct Case {
        uint16_t vendor, product;
        int32_t format;
    };
    const Case cases[] = {
        {0x1618, 0x0951, 355}, {0x1618, 0x0941, 359}, {0x1618, 0xC175, 900}, {0x1618, 0x0179, 910},
        {0x1618, 0x0186, 931}, {0x1618, 0xC493, 933}, {0x1618, 0x0225, 920}, {0x1618, 0xC164, 934},
        {0x1618, 0xC166, 936}, {0x1618, 0xC12B, 937}, {0x1618, 0xC184, 938}, {0x1618, 0x1623, 200},
        {0x1618, 0x8311, 201}, {0x1618, 0x8323, 202}, {0x1618, 0x2951, 203}, {0x1618, 0x1671, 204},
        {0x1618, 0xA815, 205}, {0x1618, 0x1633, 206}, {0x1618, 0x1651, 207}, {0x1618, 0x9001, 208},
        {0x1618, 0x6953, 299}, {0x6618, 0x4043, 933}, {0x6618, 0xC603, 933}, {0x6618, 0x0175, -1},
        {0x1618, 0xC603, -1},  {0x1234, 0xC368, -1},
    };
    for (const Case& c : cases) {
        CYDEV& d = record(c.vendor, c.product);
        d.frameFormat = 12345;
        GetAsyQCamFrameFormat(kHandle);
        EXPECT_EQ(d.frameFormat.load(), c.format) << std::hex << c.vendor << ":" << c.product;
    }
    int other = 0;
    cydev[kIndex].frameFormat = 12345;
    GetAsyQCamFrameFormat(&other);
    EXPECT_EQ(cydev[kIndex].frameFormat.load(), 12345);
}

TEST_F(LifecycleTestThreaded, InitSetsGeometryPatternAndFrameLength) {
    struct Case {
        uint16_t product;
        int32_t x, y, depth;
        int32_t frameLen;
        std::vector<uint8_t> pattern;
        int32_t endinglen;
    };
    const Case cases[] = {
        {0x1623, 3000, 2000, 16, 12058624, {0xAA, 0x11, 0xCC, 0xEE}, 5},  // padded to 512 KiB
        {0x6953, 1024, 1024, 16, 2097152, {0xAA, 0x11, 0xCC, 0xEE}, 5},   // already whole
        {0x0921, 1280, 960, 8, 1228800, {0xAA, 0x11, 0xCC, 0xEE}, 5},     // not padded
        {0xC368, 1920, 1080, 16, 4147200, {0xEE, 0x11, 0xDD, 0x22}, 4},
        {0xC175, 1000, 600, 12, 900000, {0xEE, 0x11, 0xDD, 0x22}, 4},
    };
    for (const Case& c : cases) {
        CYDEV& d = record(0x1618, c.product);
        ASSERT_EQ(InitAsyQCamLive(kHandle, c.x, c.y, c.depth, 777), 0) << std::hex << c.product;
        EXPECT_EQ(d.frameLen.load(), c.frameLen);
        EXPECT_EQ(d.liveX.load(), c.x);
        EXPECT_EQ(d.liveY.load(), c.y);
        EXPECT_EQ(d.liveDepth.load(), c.depth);
        EXPECT_EQ(d.syncLen, 4);
        EXPECT_EQ(d.endinglen, c.endinglen);
        EXPECT_EQ(d.headerLen, 0);
        EXPECT_EQ(std::vector<uint8_t>(d.syncHead, d.syncHead + 4), c.pattern);
        EXPECT_GE(d.rawDataCapacity, uint64_t(c.frameLen) + uint64_t(c.endinglen));
    }
    EXPECT_TRUE(
        log.hasLine("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive x = 3000 y = 2000 depth = 16 framesize = 777"));
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive 8"));
    EXPECT_EQ(log.count("ZORVEX|CMOSDLL|InitAsyQCamLive|InitAsyQCamLive return 0"), 5u);
}

TEST_F(LifecycleTestThreaded, AssemblyBufferComesFromTheCameraAndGrowsForALargerFrame) {
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    EXPECT_EQ(d.rawDataCapacity, uint64_t(4u << 20));
    uint8_t* first = d.rawData;
    ASSERT_EQ(InitAsyQCamLive(kHandle, 320, 240, 16, 0), 0);
    EXPECT_EQ(d.rawData, first) << "kept for the record's life";
    ASSERT_EQ(InitAsyQCamLive(kHandle, 2048, 2048, 16, 0), 0);
    EXPECT_GE(d.rawDataCapacity, uint64_t(d.frameLen.load()) + 4);
}

TEST_F(LifecycleTestThreaded, InitRefusesWhatCannotStream) {
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    // A frame over 2 GiB leaves the record as it was.
    EXPECT_EQ(InitAsyQCamLive(kHandle, 65536, 32768, 16, 0), -1);
    EXPECT_EQ(InitAsyQCamLive(kHandle, 0, 480, 16, 0), -1);
    EXPECT_EQ(InitAsyQCamLive(kHandle, 640, -1, 16, 0), -1);
    EXPECT_EQ(InitAsyQCamLive(kHandle, 640, 480, 0, 0), -1);
    EXPECT_EQ(d.frameLen.load(), 640 * 480 * 2);
    EXPECT_EQ(d.liveX.load(), 640);
    int other = 0;
    EXPECT_EQ(InitAsyQCamLive(&other, 640, 480, 16, 0), -1);
    record(0x1618, 0x1234);
    EXPECT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), -1);
    EXPECT_EQ(d.frameFormat.load(), -1);
}

// depth * y * x is past 2^31 although the frame is 300 MB.
TEST_F(LifecycleTestThreaded, FrameLengthOfALargeSensorIsComputedWithoutOverflow) {
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 14304, 10748, 16, 0), 0);
    EXPECT_EQ(d.frameLen.load(), 307478784);
    EXPECT_GE(d.rawDataCapacity, 307478788u);
}

TEST_F(LifecycleTestThreaded, WinUsbRecordKeepsItsPattern) {
    CYDEV& d = record(0x1618, 0xC368, ZORVEX_USBTYPE_WINUSB);
    const uint8_t before[4] = {1, 2, 3, 4};
    std::memcpy(d.syncHead, before, 4);
    d.syncLen = 3;
    d.endinglen = 7;
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    EXPECT_EQ(0, std::memcmp(d.syncHead, before, 4));
    EXPECT_EQ(d.syncLen, 3);
    EXPECT_EQ(d.endinglen, 7);
}

TEST_F(LifecycleTestThreaded, PcieRecordGetsItsPatternsAndFifo) {
    ZRVPCIEHANDLE pcie;
    CYDEV& d = record(0x6618, 0xC414, ZORVEX_USBTYPE_PCIE, &pcie);
    ASSERT_EQ(InitAsyQCamLive(&pcie, 1920, 1080, 16, 0), 0);
    const uint8_t head[8] = {0x44, 0x44, 0x55, 0x55, 0x22, 0xDD, 0x11, 0xEE};
    const uint8_t tail[8] = {0x22, 0xDD, 0x11, 0xEE, 0x77, 0x77, 0x66, 0x66};
    EXPECT_EQ(0, std::memcmp(d.syncHead, head, 8));
    EXPECT_EQ(0, std::memcmp(d.syncTail, tail, 8));
    EXPECT_EQ(d.syncLen, 8);
    EXPECT_EQ(d.endinglen, 16);
    ASSERT_NE(pcie.fifo, nullptr);
    EXPECT_EQ(pcie.fifo->GetSize(), PCIE_FIFO_SIZE);
    d.handle = nullptr;
}

TEST_F(LifecycleTestThreaded, FailedThreadCreationLeavesTheStreamStopped) {
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    {
        LauncherScope failing(failingLauncher);
        EXPECT_FALSE(BeginAsyQCamLive(kHandle));
        EXPECT_EQ(d.Live.load(), 0);
        EXPECT_EQ(d.ioThreadRunning.load(), 0);
        EXPECT_FALSE(BeginAsyQCamLive(kHandle)) << "no stream runs, so a second start must try again";
    }
    LauncherScope inert(inertLauncher);
    EXPECT_TRUE(BeginAsyQCamLive(kHandle));
    EXPECT_EQ(d.Live.load(), 1);
}

// The queue is emptied by the start, before Live and before the producer
// exists; the I/O thread itself never moves the counters.
// A start leaves the counters to the consumer (it may be inside a read); its
// first read drops what an earlier stream left and takes the new stream's
// frame.
TEST_F(LifecycleTestThreaded, StartEmptiesTheQueueAndSetsTheStartState) {
    LauncherScope inert(inertLauncher);
    struct Case {
        uint16_t product;
        int64_t rawDataLen;
    };
    for (const Case& c : {Case{0x1623, 0}, Case{0xC368, -1}, Case{0x0921, -1}}) {
        CYDEV& d = record(0x1618, c.product);
        ASSERT_TRUE(d.imagequeue.Initialize(4u << 20));
        const Bytes stale(100, 0xAA);
        d.imagequeue.Put(stale.data(), uint32_t(stale.size()));
        d.RawDataLen = 55;
        ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
        ASSERT_TRUE(BeginAsyQCamLive(kHandle));
        EXPECT_EQ(d.imagequeue.m_nIn.load(), stale.size()) << "the start never moves the put counter";
        const Bytes fresh(size_t(d.frameLen.load()), 0x55);
        d.imagequeue.Put(fresh.data(), uint32_t(fresh.size()));  // the new stream's I/O thread
        Bytes frame(fresh.size());
        ASSERT_EQ(ReadAsyQCamLiveFrame(kHandle, frame.data()), fresh.size());
        EXPECT_EQ(frame, fresh) << std::hex << c.product;
        EXPECT_EQ(d.imagequeue.GetDataLen(), 0u);
        EXPECT_EQ(d.RawDataLen.load(), c.rawDataLen) << std::hex << c.product;
        EXPECT_EQ(d.Live.load(), 1);
        d.Live = 0;
        d.ioThreadRunning = 0;
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|BeginAsyQCamLive| START"));
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|BeginAsyQCamLive| END"));
}

// A consumer polling in a tight loop never holds a start up, and every frame
// it takes is whole and no older than the last one it took.
TEST_F(LifecycleTestThreaded, StartsRunWhileAConsumerPollsAndNoStaleFrameComesOut) {
    LauncherScope inert(inertLauncher);
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_TRUE(d.imagequeue.Initialize(1u << 16));
    ASSERT_EQ(InitAsyQCamLive(kHandle, 64, 32, 16, 0), 0);
    const size_t frameLen = size_t(d.frameLen.load());
    constexpr int kStarts = 300;
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        Bytes frame(frameLen);
        int last = 0;
        while (!done.load()) {
            if (ReadAsyQCamLiveFrame(kHandle, frame.data()) != frameLen) continue;
            const int tag = frame[0];
            EXPECT_EQ(std::count(frame.begin(), frame.end(), frame[0]), long(frameLen)) << "torn frame";
            EXPECT_GE(tag, last) << "a frame of an earlier stream";
            last = tag;
        }
    });
    for (int start = 1; start <= kStarts; ++start) {
        ASSERT_TRUE(BeginAsyQCamLive(kHandle));
        const Bytes frame(frameLen, uint8_t(start * 255 / kStarts));
        if (d.imagequeue.HasRoomForFrame(uint32_t(frameLen))) d.imagequeue.Put(frame.data(), uint32_t(frameLen));
        d.Live = 0;  // the stop, with the inert launcher's thread "ended"
        d.ioThreadRunning = 0;
    }
    done = true;
    consumer.join();
}

bool countingLauncher(std::function<void()>, uintptr_t* id) {
    static int made = 0;
    *id = uintptr_t(++made);
    return true;
}

TEST_F(LifecycleTestThreaded, StartOfARunningStreamAnswersTrueWithoutANewThread) {
    LauncherScope counting(countingLauncher);
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    ASSERT_TRUE(BeginAsyQCamLive(kHandle));
    const uintptr_t thread = d.iothread;
    EXPECT_TRUE(BeginAsyQCamLive(kHandle));
    EXPECT_EQ(d.iothread, thread);
}

TEST_F(LifecycleTestThreaded, StopOfAStreamThatIsNotLiveAnswersTheIndexAndChangesNothing) {
    CYDEV& d = record(0x1618, 0xC368);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    d.RawDataLen = 77;
    EXPECT_EQ(StopAsyQCamLive(kHandle), kIndex);
    EXPECT_EQ(d.RawDataLen.load(), 77);
    EXPECT_EQ(d.liveX.load(), 640);
    EXPECT_EQ(d.frameLen.load(), 640 * 480 * 2);
    int other = 0;
    EXPECT_EQ(StopAsyQCamLive(&other), 0xFFFFFFFFu);
    EXPECT_FALSE(BeginAsyQCamLive(&other));
}

// A WinUSB record has no stream: its I/O thread ends at once, and the stop
// clears the geometry.
TEST_F(LifecycleTestThreaded, StopWaitsForTheThreadAndClearsTheGeometry) {
    CYDEV& d = record(0x1618, 0xC368, ZORVEX_USBTYPE_WINUSB);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    ASSERT_TRUE(BeginAsyQCamLive(kHandle));
    EXPECT_EQ(StopAsyQCamLive(kHandle), 0u);
    EXPECT_EQ(d.ioThreadRunning.load(), 0);
    EXPECT_EQ(d.Live.load(), 0);
    EXPECT_EQ(d.RawDataLen.load(), -1);
    EXPECT_EQ(d.liveX.load() | d.liveY.load() | d.liveDepth.load() | d.frameLen.load(), 0);
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|IoThread|IoThread exit"));
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|StopAsyQCamLive|StopAsyQCamLive"));
}

// A thread still finishing its last transfer when the clock runs far faster
// than real time: the stop waits for it in real time too (the clock's 120 s
// pass here in 0.12 s, the thread ends after 0.3 s) and succeeds.
TEST_F(LifecycleTestThreaded, StopWaitsForTheThreadInRealTimeWhileTheClockRunsFast) {
    CYDEV& d = record(0x1618, 0xC368, ZORVEX_USBTYPE_WINUSB);
    ASSERT_EQ(InitAsyQCamLive(kHandle, 640, 480, 16, 0), 0);
    d.Live = 1;
    d.ioThreadRunning = 1;
    platform::clock::setScale(1e6);
    std::thread lastSteps([&d] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        d.ioThreadRunning = 0;
    });
    const uint32_t stopped = StopAsyQCamLive(kHandle);
    lastSteps.join();
    platform::clock::setScale(1);
    EXPECT_EQ(stopped, 0u);
    EXPECT_EQ(d.RawDataLen.load(), -1) << "the stop went through";
    EXPECT_FALSE(log.contains("did not end"));
}

}  // namespace

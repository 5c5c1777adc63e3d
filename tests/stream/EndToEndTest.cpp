// A simulated camera streams generated frames through the CyUSB driver, the
// transfer ring, the I/O thread and the parser into the record's queue; the
// consumer checks every pixel.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "DeviceFixture.h"

namespace {

using namespace streamtest;

constexpr uint32_t kDistinct = 4;
constexpr uint8_t kTemperature = 0x37;

struct Camera {
    const char* name;
    uint16_t product;
    sim::FrameFormat format;
};

const Camera kCameras[] = {
    {"C368", 0xC368, sim::FrameFormat::ee(1920, 1080, 16, 0)},
    {"C295", 0xC295, sim::FrameFormat::ee(1280, 960, 16, 4)},
    {"P1623", 0x1623, sim::FrameFormat::aa(1280, 960, 16, true, kTemperature)},
    {"P0921", 0x0921, sim::FrameFormat::aa(1280, 960, 8, false, kTemperature)},
};

class EndToEndTestThreaded : public DeviceTest {
protected:
    void startCamera(uint16_t product, const sim::FrameFormat& f, uint32_t runs = 0, double fps = 0,
                     std::shared_ptr<sim::UsbCamera> made = nullptr) {
        open(product, std::move(made));
        CYDEV& d = cydev[kRecord];
        cameraObject = std::make_unique<TestCamera>((f.width + 100) * (f.height + 100) * 2);
        d.qcam = cameraObject.get();
        ASSERT_TRUE(d.imagequeue.Initialize(queueSizeFor(f.width, f.height)));
        stream = std::make_unique<sim::FrameStream>(f, kDistinct);
        ASSERT_TRUE(stream->attach(camera, runs, fps));
        ASSERT_EQ(InitAsyQCamLive(device.get(), int32_t(f.width), int32_t(f.height), int32_t(f.depth), 0), 0);
        ASSERT_TRUE(BeginAsyQCamLive(device.get()));
    }

    // The frame number of a queued image, by its first pixel.
    static int frameNumberOf(const Bytes& frame, const sim::FrameFormat& f) {
        for (uint32_t n = 0; n < kDistinct; ++n) {
            const bool match = f.depth == 8 ? frame[0] == test::pixel8(0, 0, n)
                                            : uint16_t(frame[0] | frame[1] << 8) == test::pixel16(0, 0, n);
            if (match) return int(n);
        }
        return -1;
    }

    // Reads `count` frames of the format, checking each pixel; answers the
    // frame numbers seen.
    std::set<int> readFrames(const sim::FrameFormat& f, int count) {
        std::set<int> numbers;
        Bytes frame(f.frameLength());
        for (int got = 0; got < count; ++got) {
            const bool read =
                eventually([&] { return ReadAsyQCamLiveFrame(device.get(), frame.data()) == frame.size(); });
            if (!read) {
                ADD_FAILURE() << "frame " << got << " never came";
                return numbers;
            }
            const int n = frameNumberOf(frame, f);
            if (n < 0) {
                ADD_FAILURE() << "frame " << got << " starts with no known pixel";
                return numbers;
            }
            expectPixels(frame, f, uint32_t(n), f.frameLength() - f.lead);
            numbers.insert(n);
        }
        return numbers;
    }

    void expectStopped() {
        EXPECT_EQ(StopAsyQCamLive(device.get()), 0u);
        CYDEV& d = cydev[kRecord];
        EXPECT_EQ(d.ioThreadRunning.load(), 0);
        EXPECT_EQ(pending(), 0u);
        for (const UsbTransferSlot& s : reader()->slots) EXPECT_EQ(s.context, nullptr);
        EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|IoThread|#2"));
        EXPECT_TRUE(log.hasLine("ZORVEX|CYUSBIO|StopTransfer|StopTransfer"));
        EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|IoThread|IoThread exit"));
    }

    std::unique_ptr<TestCamera> cameraObject;
};

class CameraTestThreaded : public EndToEndTestThreaded, public ::testing::WithParamInterface<Camera> {};

TEST_P(CameraTestThreaded, FramesArriveWithEveryPixel) {
    const sim::FrameFormat& f = GetParam().format;
    startCamera(GetParam().product, f);
    const std::set<int> numbers = readFrames(f, 6);
    EXPECT_GE(numbers.size(), 2u) << "the frames move on";
    if (f.ending == sim::FrameFormat::Ending::Aa) {
        EXPECT_EQ(cydev[kRecord].sensortemp.load(), kTemperature);
    }
    expectStopped();
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraTestThreaded, ::testing::ValuesIn(kCameras),
                         [](const ::testing::TestParamInfo<Camera>& info) { return std::string(info.param.name); });

TEST_F(EndToEndTestThreaded, FramesPacedOnThePlatformClockArrive) {
    const sim::FrameFormat f = sim::FrameFormat::ee(1280, 960, 16, 0);
    startCamera(0xC368, f, 0, 100);
    readFrames(f, 3);
    expectStopped();
}

TEST_F(EndToEndTestThreaded, StopEndsAStreamWhoseTransfersArePending) {
    const sim::FrameFormat f = sim::FrameFormat::ee(640, 480, 16, 0);
    startCamera(0xC368, f, 1);  // one run, then the camera falls silent
    ASSERT_TRUE(eventually([&] { return stream->sent() == 1 && pending() == 16; }));
    expectStopped();
    EXPECT_TRUE(log.hasLine("ZORVEX|CYUSBIO|AbortTransfer|AbortTransfer"));
}

// The I/O thread never moves the queue's counters: frames queued before the
// stop are still there after it.
TEST_F(EndToEndTestThreaded, StopLeavesTheQueuedFrames) {
    const sim::FrameFormat f = sim::FrameFormat::ee(640, 480, 16, 0);
    startCamera(0xC368, f, 3);  // the first run synchronises, two frames follow
    CYDEV& d = cydev[kRecord];
    const uint32_t two = uint32_t(2 * f.frameLength());
    ASSERT_TRUE(eventually([&] { return d.imagequeue.GetDataLen() == two; }));
    expectStopped();
    EXPECT_EQ(d.imagequeue.GetDataLen(), two);
}

// Pages among those of `length` bytes from `at` that the kernel holds no
// page for: none of their bytes was ever written.
size_t unwrittenPages(const uint8_t* at, size_t length) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = uintptr_t(at) / page * page;
    const size_t pages = (uintptr_t(at) + length - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return pages;
    return size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }));
}

// While the camera is silent after a frame, the I/O thread writes the
// queue's fresh pages the next frame lands on, so that frame is not copied
// onto pages written for the first time (tens of milliseconds a frame on a
// virtual machine). Judged by the kernel's record of the pages written; the
// frame held meanwhile comes out whole.
TEST_F(EndToEndTestThreaded, PagesTheNextFrameLandsOnAreWrittenBeforeItArrives) {
    const sim::FrameFormat f = sim::FrameFormat::ee(640, 480, 16, 0);
    startCamera(0xC368, f, 2);  // the first run synchronises, one frame follows
    CYDEV& d = cydev[kRecord];
    const uint32_t frame = uint32_t(f.frameLength());
    ASSERT_TRUE(eventually([&] { return d.imagequeue.GetDataLen() == frame; }));
    ASSERT_GE(d.imagequeue.m_nsize, 2 * frame);
    const uint8_t* next = d.imagequeue.m_pBuffer + frame;
    EXPECT_TRUE(eventually([&] { return unwrittenPages(next, frame) == 0; }))
        << unwrittenPages(next, frame) << " of the next frame's pages never written";
    readFrames(f, 1);
    expectStopped();
}

// A new geometry while live stops the reader, sets it up and starts it
// again; the same geometry leaves it running.
TEST_F(EndToEndTestThreaded, InitWhileLiveTakesANewGeometryByRestarting) {
    const sim::FrameFormat first = sim::FrameFormat::ee(1280, 960, 16, 0);
    const sim::FrameFormat second = sim::FrameFormat::ee(640, 480, 16, 0);
    startCamera(0xC368, first);
    readFrames(first, 2);
    ASSERT_EQ(InitAsyQCamLive(device.get(), 1280, 960, 16, 0), 0);
    EXPECT_FALSE(log.contains("IoThread exit"));
    readFrames(first, 1);

    stream->detach();
    endpoint().clear();
    stream = std::make_unique<sim::FrameStream>(second, kDistinct);
    ASSERT_TRUE(stream->attach(camera, 0, 0));
    ASSERT_EQ(InitAsyQCamLive(device.get(), 640, 480, 16, 0), 0);
    EXPECT_EQ(log.count("ZORVEXRD|CMOSDLL|IoThread|IoThread exit"), 1u);
    EXPECT_EQ(cydev[kRecord].Live.load(), 1);
    EXPECT_EQ(size_t(cydev[kRecord].frameLen.load()), second.frameLength());
    readFrames(second, 3);
    expectStopped();
}

// Each run ends a transfer of its own, so the ending block closes the last
// transfer of the run.
TEST_F(EndToEndTestThreaded, GeneratedRunsArriveInTheTransfersTheHostExpects) {
    struct Case {
        uint16_t product;
        sim::FrameFormat format;
        size_t wholeTransfers;
        uint32_t last;
    };
    const Case cases[] = {
        {0xC368, sim::FrameFormat::ee(1920, 1080, 16, 0), 7, 477188},
        {0x1623, sim::FrameFormat::aa(3000, 2000, 16, true, kTemperature), 23, 5},
    };
    for (const Case& c : cases) {
        open(c.product);
        stream = std::make_unique<sim::FrameStream>(c.format, 1);
        ASSERT_TRUE(stream->attach(camera, 2, 0));
        ASSERT_TRUE(QUsbBeginReadRawData(reader()));
        for (int run = 0; run < 2; ++run) {
            for (size_t k = 0; k <= c.wholeTransfers; ++k) {
                uint8_t* data = nullptr;
                uint32_t length = 0;
                ASSERT_TRUE(QUsbWaitForData(reader(), &data, &length));
                EXPECT_EQ(length, k < c.wholeTransfers ? USB_TRANSFER_SIZE : c.last) << "transfer " << k;
                ASSERT_TRUE(QUsbResumeRawDataRead(reader()));
            }
        }
        close();
    }
}

// Exact log lines equal to `line`.
size_t linesEqual(const test::LogCapture& log, const std::string& line) {
    const std::vector<std::string> lines = log.lines();
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// A camera pulled out while it streams: every transfer the ring queues again
// is refused at once. The ring goes through its recovery, then pauses on
// the abort event, longer each round, instead of spinning; the log keeps the
// first round's lines and a count; the stop still ends the stream; a camera
// plugged in again opens and streams.
TEST_F(EndToEndTestThreaded, UnpluggedCameraBacksOffAndStreamsAgainOncePluggedIn) {
    constexpr double kScale = 100;      // platform milliseconds per real one
    constexpr double kWindowMs = 4000;  // platform time watched once the first recovery was seen
    struct Case {
        uint16_t product;
        sim::FrameFormat format;
        std::string firstLine;  // of the product's recovery
    };
    const Case cases[] = {
        {0x1623, kCameras[2].format, "ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 1"},
        {0xC368, sim::FrameFormat::ee(640, 480, 16, 0), "ZORVEX|QUSB|QUsbWaitForData|ERROR HANDLE TYPE 2|FINISH ABORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const sim::FrameFormat& f = c.format;
        startCamera(c.product, f);
        readFrames(f, 2);
        platform::clock::setScale(kScale);
        const uint32_t before = reader()->recoveries.load();
        const size_t linesBefore = log.lines().size();
        const double unplugged = platform::clock::nowMs();
        driver->unplug();
        // Patience in real time as elsewhere, though the clock runs fast.
        ASSERT_TRUE(eventually([&] { return reader()->recoveries.load() != before; }, kPatienceMs * kScale));
        // The consumer goes on reading: whatever comes out is a whole frame.
        Bytes frame(f.frameLength());
        const double end = platform::clock::nowMs() + kWindowMs;
        while (platform::clock::nowMs() < end) {
            if (ReadAsyQCamLiveFrame(device.get(), frame.data()) == frame.size()) {
                const int n = frameNumberOf(frame, f);
                ASSERT_GE(n, 0) << "a torn frame";
                expectPixels(frame, f, uint32_t(n), f.frameLength() - f.lead);
            }
            Sleep(1);
        }
        const uint32_t rounds = reader()->recoveries.load() - before;
        // The watch can run long on a loaded machine; the bound follows it.
        // The pauses (10, 20 ... 320 ms, then 500 ms) allow six rounds in the
        // first 630 ms and one per 500 ms after; the ring without them went
        // round about a thousand times in 4000 ms.
        const double elapsed = platform::clock::nowMs() - unplugged;
        std::printf("product %04X: %u recoveries in %.0f platform ms after the unplug\n", c.product, rounds, elapsed);
        EXPECT_LE(rounds, 8 + uint32_t(elapsed / 500));
        EXPECT_EQ(linesEqual(log, c.firstLine), 1u) << "the first round alone logs";
        EXPECT_LE(linesEqual(log, "ZORVEXRD|CMOSDLL|IoThread|QUsbWaitForData RETURN ERROR!"), 1u);
        // The ring's and the I/O thread's lines since the unplug (the stream's
        // own lines for transfers that completed before it may follow too).
        const std::vector<std::string> lines = log.lines();
        const size_t failureLines = size_t(std::count_if(lines.begin() + long(linesBefore), lines.end(),
                                                         [](const std::string& line) {
                                                             return line.find("ZORVEX|QUSB|") == 0 ||
                                                                    line.find("RETURN ERROR") != std::string::npos;
                                                         }));
        EXPECT_LT(failureLines, 10u) << "the log floods";

        EXPECT_EQ(StopAsyQCamLive(device.get()), 0u);
        EXPECT_EQ(cydev[kRecord].ioThreadRunning.load(), 0);
        EXPECT_TRUE(log.contains("failed rounds in a row"));

        // Plugged in again: the device object is opened anew and the stream
        // starts over.
        platform::clock::setScale(1);
        stream.reset();
        reader()->device = nullptr;
        device.reset();
        sim::SimBus::instance().unplugAll();
        startCamera(c.product, f);
        readFrames(f, 2);
        expectStopped();
        close();
    }
}

// Stops the stream from inside the I/O thread: once the stream is live, the
// first to ask the camera for its endpoint is the driver, on the thread that
// submits the ring's first transfer.
class ReentrantCamera : public sim::UsbCamera {
public:
    using sim::UsbCamera::UsbCamera;
    sim::InEndpoint* inEndpoint(uint8_t address) override {
        if (cydev[kRecord].Live.load() == 1 && armed.exchange(false)) {
            answer = StopAsyQCamLive(cydev[kRecord].handle.load());
        }
        return sim::UsbCamera::inEndpoint(address);
    }
    std::atomic<bool> armed{false};
    std::atomic<uint32_t> answer{0};
};

TEST_F(EndToEndTestThreaded, StopOnTheIoThreadIsRefused) {
    const sim::FrameFormat f = sim::FrameFormat::ee(640, 480, 16, 0);
    auto reentrant = std::make_shared<ReentrantCamera>(kVendor, 0xC368);
    reentrant->armed = true;
    startCamera(0xC368, f, 0, 0, reentrant);
    ASSERT_TRUE(eventually([&] { return reentrant->answer.load() != 0; }));
    EXPECT_EQ(reentrant->answer.load(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.hasLine("ZORVEX|CMOSDLL|StopAsyQCamLive|refused on the stream's own I/O thread"));
    EXPECT_EQ(cydev[kRecord].Live.load(), 1);
    readFrames(f, 2);
    expectStopped();
}

}  // namespace

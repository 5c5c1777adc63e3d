// A camera pulled out under a capture program, one model of every family
// and bus, driven through the C API alone. The library notices at the
// capture calls: an exposure or a live start on the lost camera answers
// ZORVEX_ERROR at once, a read waiting for its exposure ends with
// ZORVEX_ERROR long before that exposure would have ended (never with a
// frame sent before the pull), live reads deliver nothing more, and the
// stop and the close still end what runs.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/CameraApiFixture.h"

namespace {

using test::Region;

struct LostFamily {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    Region region;  // read before the pull; size 0: the whole image
};

void PrintTo(const LostFamily& f, std::ostream* os) { *os << f.name; }

const Region CORNER = {0, 0, 320, 240};
const Region WHOLE = {0, 0, 0, 0};

// The families with live video.
const LostFamily LOST_LIVE_FAMILIES[] = {
    {"Usb3Sensor", 4001, CORNER},        {"Usb3DdrCooled", 4023, CORNER},
    {"CooledLargeSensor", 4071, CORNER}, {"PcieLargeSensor", 1712899587, CORNER},
    {"Usb2", 3002, CORNER},              {"VideoGuideCamera", 1001, WHOLE},
};

// And those that take single frames only.
const LostFamily LOST_SINGLE_FAMILIES[] = {
    {"StreamedCcd", 890, CORNER},        {"OlderCcd", 895, CORNER},
    {"OlderCcdShutter", 16, CORNER},     {"CmosGuideCamera", 2001, WHOLE},
    {"ByteRegisterCcdLargeSensor", 361, WHOLE},
};

constexpr double SHORT_EXPOSURE_US = 1000;
// The exposure the camera is pulled out of, a second after its start, on
// the clock at its real rate: the read must end long before it would.
constexpr double LONG_EXPOSURE_US = 30e6;
constexpr double PULL_AFTER_MS = 1000;
// Real time a read that ends at once is given on a loaded machine.
constexpr double READ_END_PATIENCE_MS = 20000;
// How long live frames queue up unread before the pull, and how long the
// live reads are watched after it (platform ms).
constexpr DWORD QUEUE_FILL_MS = 200;
constexpr double LIVE_WATCH_MS = 500;

class LostCameraThreaded : public test::CameraApiFixture, public ::testing::WithParamInterface<LostFamily> {
protected:
    // Opened, initialised in `mode`, the row's region set (bin 1) and a
    // short exposure; the frame buffer is made now, while the camera still
    // tells its size.
    void openIn(uint32_t mode) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type));
        ASSERT_EQ(SetZORVEXStreamMode(h, static_cast<uint8_t>(mode)), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        const Region& r = GetParam().region;
        if (r.xsize != 0) {
            ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
        }
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
        buffer = frameBuffer();
        ASSERT_NE(buffer, nullptr);
    }

    // One single frame of the camera while it is plugged in.
    void readOneFrame() {
        const uint32_t started = exposeSingle();
        ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
    }

    // GetZORVEXSingleFrame on a thread of its own, as a capture program's
    // reader; `whilePending` runs once the read waits. Answers the read's
    // result, and in `endedMs` the platform time it ended. A read still
    // waiting after the patience fails the test and is cancelled.
    template <class Pending>
    uint32_t readWhile(Pending&& whilePending, double* endedMs) {
        std::atomic<bool> done{false};
        std::atomic<uint32_t> result{0};
        std::atomic<double> ended{0};
        Frame f;
        std::thread reader([&] {
            result = GetZORVEXSingleFrame(h, &f.width, &f.height, &f.bpp, &f.channels, buffer);
            ended = platform::clock::nowMs();
            done = true;
        });
        whilePending();
        const bool ends = test::waitFor([&] { return done.load(); }, READ_END_PATIENCE_MS);
        EXPECT_TRUE(ends) << "the read still waits";
        if (!ends) CancelZORVEXExposingAndReadout(h);
        reader.join();
        *endedMs = ended;
        return result;
    }

    uint32_t readLiveOnce() {
        Frame f;
        return GetZORVEXLiveFrame(h, &f.width, &f.height, &f.bpp, &f.channels, buffer);
    }

    void pull() { device->unplug(); }

    struct Frame {
        uint32_t width = 0, height = 0, bpp = 0, channels = 0;
    };
    uint8_t* buffer = nullptr;
};

// Nothing ran when the camera went: the first exposure and the first live
// start fail at once, and so do the reads that follow them.
TEST_P(LostCameraThreaded, PulledWhileIdleFailsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(readOneFrame());
    pull();

    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    double ended = 0;
    EXPECT_EQ(readWhile([] {}, &ended), ZORVEX_ERROR);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(readLiveOnce(), ZORVEX_ERROR);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Pulled a second into a long exposure: the waiting read fails well before
// the exposure's end, and does not hand over a frame the camera sent
// before (the short ones it was streaming).
TEST_P(LostCameraThreaded, PulledDuringAnExposureEndsTheReadAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(readOneFrame());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_EXPOSURE_US), 0u);
    const double start = platform::clock::nowMs();
    const uint32_t started = ExpZORVEXSingleFrame(h);
    ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;

    double pulled = 0, ended = 0;
    const uint32_t result = readWhile(
        [&] {
            Sleep(static_cast<DWORD>(PULL_AFTER_MS));
            pulled = platform::clock::nowMs();
            pull();
        },
        &ended);
    EXPECT_EQ(result, ZORVEX_ERROR) << "a read of a camera that is gone delivered";
    EXPECT_LT(ended - start, LONG_EXPOSURE_US / 1000) << "the read waited out the exposure";
    std::printf("the read ended %.0f platform ms after the pull\n", ended - pulled);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR) << "the next exposure";
}

class LostCameraLiveThreaded : public LostCameraThreaded {};

// Pulled while live video runs: from then on no live read delivers (not
// even a frame queued before), a new start fails, and the stop and the
// close still end the stream.
TEST_P(LostCameraLiveThreaded, PulledDuringLiveVideoDeliversNoMoreFrames) {
    ASSERT_NO_FATAL_FAILURE(openIn(ZORVEX_STREAM_LIVE));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture first;
    ASSERT_EQ(readLive(&first), 0u);
    Sleep(QUEUE_FILL_MS);  // frames queue up unread
    pull();

    int delivered = 0;
    const double until = platform::clock::nowMs() + LIVE_WATCH_MS;
    while (platform::clock::nowMs() < until) {
        if (readLiveOnce() == 0) ++delivered;
        Sleep(1);
    }
    EXPECT_EQ(delivered, 0) << "live frames after the pull";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR);
    EXPECT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "the stream still runs after the close";
    EXPECT_EQ(record().pcieThreadRunning.load(), 0) << "the card is still read after the close";
}

std::string lostFamilyName(const ::testing::TestParamInfo<LostFamily>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Live, LostCameraThreaded, ::testing::ValuesIn(LOST_LIVE_FAMILIES), lostFamilyName);
INSTANTIATE_TEST_SUITE_P(Single, LostCameraThreaded, ::testing::ValuesIn(LOST_SINGLE_FAMILIES), lostFamilyName);
INSTANTIATE_TEST_SUITE_P(Live, LostCameraLiveThreaded, ::testing::ValuesIn(LOST_LIVE_FAMILIES), lostFamilyName);

}  // namespace

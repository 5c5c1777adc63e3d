// ZORVEXQuit says the program is ending: when it returns, no thread of the
// library reads from a camera or writes into the library's buffers any more
// (the workers, the stream reader's I/O thread, the exposure threads), and a
// camera left open is closed, so its frames fail and release goes through.
// What runs when the program quits: live video, a USB2 camera's reader that
// keeps running after a single frame, a long exposure's thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sdk/CameraUse.h"
#include "sdk/Quit.h"
#include "tests/support/CameraApiFixture.h"

namespace {

constexpr double SHORT_EXPOSURE_US = 1000;
constexpr double LONG_EXPOSURE_US = 60e6;  // the cooled cameras' exposure thread waits it out
constexpr double CLOCK_SCALE = 20;         // the frames come sooner

enum class Running { Live, AfterSingle, LongExposure };

struct QuitRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    Running running;
};

void PrintTo(const QuitRow& r, std::ostream* os) { *os << r.type; }

class QuitThreaded : public test::CameraApiFixture, public testing::WithParamInterface<QuitRow> {
protected:
    void takeSingle(test::Picture* p) {
        const uint32_t started = exposeSingle();
        ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        ASSERT_EQ(readSingle(p), 0u);
    }
};

TEST_P(QuitThreaded, StopsAndJoinsEveryReaderAndClosesTheCamera) {
    const Running running = GetParam().running;
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    platform::clock::setScale(CLOCK_SCALE);
    test::Picture p;
    ASSERT_NO_FATAL_FAILURE(takeSingle(&p));
    if (running == Running::Live) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_EQ(readLive(&p), 0u);
    } else if (running == Running::LongExposure) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_EXPOSURE_US), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(record().expThreadRunning.load(), 1) << "no exposure thread runs";
    }

    uint8_t* buffer = frameBuffer();
    ZORVEXQuit();
    EXPECT_EQ(LibraryThreadsRunning(), 0u);
    EXPECT_EQ(record().ioThreadRunning.load(), 0) << "the stream reader still runs";
    EXPECT_EQ(record().pcieThreadRunning.load(), 0);
    EXPECT_EQ(record().expThreadRunning.load(), 0) << "the exposure thread still runs";
    EXPECT_EQ(GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer), ZORVEX_ERROR);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
    EXPECT_EQ(numdev.load(), 0u) << "release refused: the camera is still open";
    h = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cameras, QuitThreaded,
                         testing::Values(QuitRow{"K48LiveLargeSensor", 4071, Running::Live},
                                         QuitRow{"K48LongExposureLargeSensor", 4071, Running::LongExposure},
                                         QuitRow{"G2TCAfterSingle", 3015, Running::AfterSingle},
                                         QuitRow{"G2LMLive", 3002, Running::Live}),
                         [](const testing::TestParamInfo<QuitRow>& info) { return std::string(info.param.name); });

// The library's exit step as exit runs it: on the library's own thread
// inside the callback of an asynchronous frame (where a close is refused),
// and on the main thread while another thread waits in a single-frame read.
// When it returns no other thread of the library runs and no call is under
// way on the camera, and a later one is refused: the static destructors
// that follow free nothing a thread still uses.
struct ExitRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t type;
    bool live;  // the callback is a live frame's, else a single frame's (a camera without live video)
};

void PrintTo(const ExitRow& r, std::ostream* os) { *os << r.type; }

constexpr uint32_t SMALL_REGION = 256;

// What the callback saw once the exit step had returned inside it.
struct AfterExit {
    uint8_t io = 1, pcie = 1, exposure = 1;
    uint32_t libraryThreads = 0;
    bool laterUseRefused = false;
};
AfterExit afterExit;
std::atomic<bool> exitStepRan{false};

uint32_t exitInCallback(zorvex_handle* handle, uint32_t event, uint64_t, void*) {
    if ((event != ZORVEX_EVENT_LIVEFRAME && event != ZORVEX_EVENT_SINGLEFRAME) || exitStepRan.load()) return 0;
    ExitLibrary();
    const uint32_t index = ZORVEX_handle2index(handle);
    const CYDEV& d = cydev[index];
    afterExit.io = d.ioThreadRunning.load();
    afterExit.pcie = d.pcieThreadRunning.load();
    afterExit.exposure = d.expThreadRunning.load();
    afterExit.libraryThreads = LibraryThreadsRunning();
    afterExit.laterUseRefused = !CameraUse(index, handle);
    exitStepRan = true;
    return 0;
}

// The process ends after the exit step: the cameras it left open are left
// so, and the fixture's release finds them closed.
void forgetTheCameras(zorvex_handle*& h) {
    h = nullptr;
    for (CYDEV& d : cydev) d.isopen = 0;
}

class ExitStepThreaded : public test::CameraApiFixture, public testing::WithParamInterface<ExitRow> {};

TEST_P(ExitStepThreaded, InsideACallbackEndsEveryOtherThread) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, SMALL_REGION, SMALL_REGION), 0u);  // frames that come soon
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    platform::clock::setScale(CLOCK_SCALE);
    if (GetParam().live) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
    }
    ASSERT_EQ(SetZORVEXCallBack(exitInCallback, 1), 0u);
    // Each call files its request and answers at once.
    test::Picture p;
    if (GetParam().live) {
        GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
    } else {
        const uint32_t started = exposeSingle();
        ASSERT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
        GetZORVEXSingleFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
    }
    ASSERT_TRUE(test::waitFor([] { return exitStepRan.load(); }, test::CAMERA_PATIENCE_MS)) << "no frame came";
    EXPECT_EQ(afterExit.io, 0) << "the stream reader still runs";
    EXPECT_EQ(afterExit.pcie, 0);
    EXPECT_EQ(afterExit.exposure, 0) << "the exposure thread still runs";
    EXPECT_EQ(afterExit.libraryThreads, 1u) << "a library thread besides the callback's still runs";
    EXPECT_TRUE(afterExit.laterUseRefused);
    forgetTheCameras(h);
}

TEST_P(ExitStepThreaded, EndsAReadWaitingOnAnotherThread) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().type));
    double shortest = 0, longest = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &shortest, &longest, nullptr), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, std::min(LONG_EXPOSURE_US, longest)), 0u);
    const uint32_t index = ZORVEX_handle2index(h);
    std::atomic<uint32_t> answered{0};
    std::thread reader([&] {
        test::Picture p;
        const uint32_t started = exposeSingle();
        answered = started == 0 || started == ZORVEX_READ_DIRECTLY ? readSingle(&p) : started;
    });
    const bool waiting = test::waitFor([&] { return cydev[index].singlereading.load() != 0; }, test::CAMERA_PATIENCE_MS);
    ExitLibrary();
    const uint32_t callsUnderWay = CameraUsers(index);
    const bool laterUseRefused = !CameraUse(index, h);
    // A release on another thread retires the record for its own span only:
    // the exit's refusal outlasts it.
    { CameraRetire release(index); }
    const bool refusedAfterARelease = !CameraUse(index, h);
    reader.join();
    ASSERT_TRUE(waiting) << "the read did not start";
    EXPECT_EQ(callsUnderWay, 0u) << "the read still ran when the exit step returned";
    EXPECT_TRUE(laterUseRefused);
    EXPECT_TRUE(refusedAfterARelease);
    EXPECT_EQ(answered.load(), ZORVEX_ERROR);
    forgetTheCameras(h);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ExitStepThreaded,
                         testing::Values(ExitRow{"K28M", 4001, true}, ExitRow{"K65", 4054, true},
                                         ExitRow{"K42CLargeSensor", 1712899587, true}, ExitRow{"G2TC", 3015, true},
                                         ExitRow{"DXK40", 890, false}),
                         [](const testing::TestParamInfo<ExitRow>& info) { return std::string(info.param.name); });

// The exit step inside the callback of one camera's live frame, while a
// second camera exposes a single frame whose read waits on the single-frame
// worker, and its exposure or DDR-level thread runs: the step ends the read
// and the thread (both end on the camera's stop flag), and the read fails.
// A DDR camera's read of an exposure shorter than 3 s waits for the DDR
// inside the camera, and the clock then runs four times slower, so that the
// exposure outlasts a loaded host's way to the live frame; a longer one is
// counted by the library while the thread runs (a minute of real time).
struct BesideRow {
    const char* name;  // rows that open a large sensor say "LargeSensor"
    uint32_t exposing;  // the type whose exposure runs
    double exposureUs;
    double scale;  // the clock's pace once the exposure began
};

void PrintTo(const BesideRow& r, std::ostream* os) { *os << r.exposing; }

constexpr uint32_t LIVE_TYPE = 4001;

// What the live callback saw of the exposing camera once the exit step had
// returned inside it.
struct BesideExit {
    uint8_t exposure = 1;
    uint32_t callsUnderWay = 1;
    uint32_t libraryThreads = 0;
};
BesideExit besideExit;
std::atomic<uint64_t> exposedFrameEvent{0};  // the parameter of the exposing camera's frame event
std::atomic<uint32_t> exposingIndex{MAXDEVICE};
std::atomic<bool> besideExitRan{false};

uint32_t exitInLiveCallback(zorvex_handle*, uint32_t event, uint64_t param, void*) {
    if (event == ZORVEX_EVENT_SINGLEFRAME) exposedFrameEvent = param;
    if (event != ZORVEX_EVENT_LIVEFRAME || param != ZORVEX_LIVEFRAME_READY || besideExitRan.load()) return 0;
    ExitLibrary();
    const uint32_t index = exposingIndex.load();
    besideExit.exposure = cydev[index].expThreadRunning.load();
    besideExit.callsUnderWay = CameraUsers(index);
    besideExit.libraryThreads = LibraryThreadsRunning();
    besideExitRan = true;
    return 0;
}

class ExitBesideAnExposureThreaded : public test::CameraApiFixture, public testing::WithParamInterface<BesideRow> {
protected:
    void TearDown() override {
        test::CameraApiFixture::TearDown();
        exposingDevice.reset();
    }

    // Both cameras plugged, found by one scan, opened and initialised: `h`
    // the live one, `exposingHandle` the other.
    void openBoth() {
        device = sim::plugCamera(LIVE_TYPE, "0A1B2C");
        exposingDevice = sim::plugCamera(GetParam().exposing, "3D4E5F");
        ASSERT_NE(device, nullptr);
        ASSERT_NE(exposingDevice, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 2u);
        for (int32_t i = 0; i < 2; ++i) {
            char found[ZORVEX_ID_LENGTH] = {};
            ASSERT_EQ(GetZORVEXId(i, found), 0u);
            zorvex_handle* opened = OpenZORVEX(found);
            ASSERT_NE(opened, nullptr);
            ASSERT_EQ(InitZORVEX(opened), 0u);
            (GetZORVEXType(opened) == LIVE_TYPE ? h : exposingHandle) = opened;
        }
        ASSERT_NE(h, nullptr);
        ASSERT_NE(exposingHandle, nullptr);
    }

    std::shared_ptr<sim::SimDevice> exposingDevice;
    zorvex_handle* exposingHandle = nullptr;
    std::unique_ptr<uint8_t[]> exposedFrame;  // freed after the fixture's end, which ends a read left running
};

TEST_P(ExitBesideAnExposureThreaded, InsideALiveCallbackEndsTheReadAndTheThread) {
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const uint32_t index = ZORVEX_handle2index(exposingHandle);
    exposingIndex = index;
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, SMALL_REGION, SMALL_REGION), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_EXPOSURE_US), 0u);
    ASSERT_EQ(SetZORVEXParam(exposingHandle, CONTROL_EXPOSETIME, GetParam().exposureUs), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(exposingHandle), 0u);
    ASSERT_EQ(cydev[index].expThreadRunning.load(), 1) << "no exposure thread runs";
    platform::clock::setScale(GetParam().scale);

    ASSERT_EQ(SetZORVEXCallBack(exitInLiveCallback, 1), 0u);
    test::Picture p;
    exposedFrame.reset(new uint8_t[GetZORVEXMemLength(exposingHandle)]);
    GetZORVEXSingleFrame(exposingHandle, &p.width, &p.height, &p.bpp, &p.channels, exposedFrame.get());
    ASSERT_TRUE(test::waitFor([&] { return cydev[index].singlereading.load() != 0; }, test::CAMERA_PATIENCE_MS))
        << "the read did not start";
    GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
    ASSERT_TRUE(test::waitFor([] { return besideExitRan.load(); }, test::CAMERA_PATIENCE_MS)) << "no live frame came";
    EXPECT_EQ(besideExit.exposure, 0) << "the exposure thread still runs";
    EXPECT_EQ(besideExit.callsUnderWay, 0u) << "the read still ran when the exit step returned";
    EXPECT_EQ(besideExit.libraryThreads, 1u) << "a library thread besides the callback's still runs";
    EXPECT_EQ(exposedFrameEvent.load(), ZORVEX_SINGLEFRAME_FAILED);
    forgetTheCameras(h);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ExitBesideAnExposureThreaded,
                         testing::Values(BesideRow{"K44CDdrReadLargeSensor", 4041, 2.5e6, 0.25},
                                         BesideRow{"K97MRegisterThreadLargeSensor", 4044, LONG_EXPOSURE_US, 1},
                                         BesideRow{"K48ExposureThreadLargeSensor", 4071, LONG_EXPOSURE_US, 1}),
                         [](const testing::TestParamInfo<BesideRow>& info) { return std::string(info.param.name); });

}  // namespace

// One streamed CCD camera through the C API: what an exposure does beyond
// the frame (the countdown thread of long exposures, stop and abort, the
// trigger, reading progress and the cooler's read-out lock-out) and the
// defect columns the camera keeps in its memory.
#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

constexpr uint32_t K59 = 899, K40 = 890;

class CcdExposure : public CcdFixture {
protected:
    bool sent(const std::vector<uint8_t>& command) const {
        for (const auto& c : bulkCommands()) {
            if (c == command) return true;
        }
        return false;
    }
};

// Exposures up to 3 s are timed by the camera alone; longer ones also run
// the countdown thread, which ends with the exposure. The thread of 3001 ms
// lives 1 ms, and one started at 3000 would live 0: the log tells whether it
// was started, the running flag could not.
TEST_F(CcdExposure, LongExposureRunsTheCountdownThreadBeyondThreeSeconds) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K59));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 4, {0, 0, 64, 32}));
    // A modest speed-up: at 50 the frame's time limit passed in about a
    // second of real time, which a loaded sanitizer run exceeded.
    platform::clock::setScale(10);
    for (double ms : {3000.0, 3001.0}) {
        log.clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, ms * 1000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        EXPECT_EQ(log.count("ThreadCountExposureTimeStart|Thread created successfully..."), ms > 3000 ? 1u : 0u)
            << ms;
        EXPECT_EQ(ccdcam->block().exposureMs, uint32_t(ms));
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        expectReadout(p, 16, 4, 0, EXTRA_LINES / 4);
        EXPECT_TRUE(test::waitFor([&] { return record().expThreadRunning.load() == 0; }, 10000));
        EXPECT_EQ(log.contains("ThreadCountExposureTime|leftexptime 1.000000 done"), ms > 3000) << ms;
    }
}

// Closing during a long exposure stops the countdown thread before the
// camera object goes.
TEST_F(CcdExposure, LongExposureCloseEndsTheCountdownThreadThreaded) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K59));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), 0u);
    ExpZORVEXSingleFrame(h);
    ASSERT_EQ(record().expThreadRunning.load(), 1);
    ASSERT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_EQ(record().expThreadRunning.load(), 0);
}

// {0x00} makes the camera deliver at once.
TEST_F(CcdExposure, CancelExposingDeliversTheFrameNow) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K59));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {3, 4, 40, 30}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), 0u);
    ExpZORVEXSingleFrame(h);
    ASSERT_EQ(CancelZORVEXExposing(h), 0u);
    EXPECT_TRUE(sent({0x00}));
    EXPECT_TRUE(test::waitFor([&] { return ccdcam->framesMade() == 1 && !ccdcam->exposing(); }, 10000));
}

// While a frame is read the cooler is left alone (a target is kept for the
// next call); an abort closes the partial frame, ends the read and lets
// cooler commands through again, and the next exposure delivers a whole
// frame.
TEST_F(CcdExposure, AbortDuringReadoutEndsTheReadAndTheCoolerLockOutThreaded) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K59));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 5120, 3332}));
    ccdcam->setPatchMs(40);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    std::atomic<uint32_t> result{1};
    Picture p;
    uint8_t* buffer = frameBuffer();
    std::thread reader([&] { result = GetZORVEXSingleFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer); });
    double progress = 0;
    ASSERT_TRUE(test::waitFor([&] { return (progress = GetZORVEXReadingProgress(h)) > 5; }, test::CAMERA_PATIENCE_MS));
    EXPECT_LT(progress, 100);
    ASSERT_TRUE(test::waitFor([&] { return record().qcam.load()->isreadingout.load() == 1; }, test::CAMERA_PATIENCE_MS));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 100), 0u);
    EXPECT_FALSE(sent({0x01, 100, 0x81})) << "the cooler is left alone during a read-out";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -5), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -5.0) << "a target taken during a read-out reads back";
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    reader.join();
    EXPECT_NE(result.load(), 0u);
    EXPECT_TRUE(sent({0xFF}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 100), 0u);
    EXPECT_TRUE(sent({0x01, 100, 0x81}));

    ccdcam->setPatchMs(0.2);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 200, 300, 100}));
    ASSERT_EQ(expose(&p), 0u);
    expectReadout(p, 16, 1, 100, EXTRA_LINES);
}

// A cancel and a new start that reach the camera while it still builds the
// last exposure's frame (a whole 3584 x 2576 frame takes a while) leave that
// frame unsent: the new exposure delivers its own frame, of its own region.
TEST_F(CcdExposure, StartWhileTheCameraBuildsTheCancelledFrameDeliversItsOwn) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K40));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 3584, 2576}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    ASSERT_TRUE(test::waitFor([&] { return ccdcam->framesMade() == 1; }, test::CAMERA_PATIENCE_MS));
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {7, 5, 33, 21}));
    // A read given no frame of this region fails in 5 s rather than the default 60.
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 5000), 0u);
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(expectReadout(p, 16, 1, 7, EXTRA_LINES), 1);
}

// The transfer carries lines beyond the image and ends on a whole patch:
// the progress counts up to the whole transfer and no further.
TEST_F(CcdExposure, ReadingProgressEndsAtOneHundred) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K40));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 3584, 2576}));
    ccdcam->setPatchMs(20);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    std::atomic<bool> done{false};
    double highest = 0;
    std::thread watch([&] {
        while (!done.load()) highest = std::max(highest, GetZORVEXReadingProgress(h));
    });
    Picture p;
    const uint32_t read = readSingle(&p);
    done = true;
    watch.join();
    ASSERT_EQ(read, 0u);
    EXPECT_GT(highest, 50.0);
    EXPECT_LE(highest, 100.0);
}

// With the trigger on, the camera exposes only once triggered.
TEST_F(CcdExposure, TriggeredExposureWaitsForTheTrigger) {
    ASSERT_NO_FATAL_FAILURE(openCcd(K59));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {0, 0, 32, 16}));
    ASSERT_EQ(SetZORVEXTrigerFunction(h, 1), 0u);
    EXPECT_TRUE(sent({0xFE, 1}));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    Sleep(200);
    EXPECT_TRUE(ccdcam->exposing());
    EXPECT_EQ(ccdcam->framesMade(), 0u);
    ccdcam->trigger();
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    expectReadout(p, 16, 2, 0, EXTRA_LINES / 2);
    ASSERT_EQ(SetZORVEXTrigerFunction(h, 0), 0u);
    EXPECT_TRUE(sent({0xFE, 0}));
}

// The record in memory: a later tag wins, an entry at the image's edge and
// one without rows are dropped, the others are repaired in list order.
TEST_F(CcdExposure, DefectColumnsFromCameraMemoryAreRepaired) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K59));
    auto* driver = dynamic_cast<sim::CyUsbDriver*>(device.get());
    ccdcam = dynamic_cast<sim::CcdCamera*>(&driver->function());
    ASSERT_NE(ccdcam, nullptr);
    std::vector<uint8_t> memory(192, 0);
    const std::vector<uint8_t> early = {'#', 'D', 'F', 'C', 1, 0, 9, 0, 0, 1, 0, 40};
    const std::vector<uint8_t> late = {'#', 'D', 'F', 'C', 4,
                                       0, 20, 0, 2, 1, 0, 30,     // column 20, rows 2..29
                                       0, 40, 0, 0, 2, 0, 60,     // columns 40, 41, rows 0..59
                                       0, 0, 0, 0, 1, 0, 60,      // column 0: no left neighbour
                                       0, 50, 0, 9, 1, 0, 9};     // no rows
    std::copy(early.begin(), early.end(), memory.begin() + 3);
    std::copy(late.begin(), late.end(), memory.begin() + 100);
    ccdcam->setMemory(memory);
    ASSERT_EQ(InitZORVEX(h), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 64, 40}));
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    const test::SampleRule plain = readoutRule(16, 1, 0, EXTRA_LINES);
    const test::SampleRule repaired = [&](uint32_t i, uint32_t j, uint32_t n) -> uint32_t {
        if (i == 20 && j >= 2 && j < 30) return plain(19, j, n) / 2 + plain(21, j, n) / 2;
        if (i == 40) return 2 * plain(39, j, n) / 3 + plain(42, j, n) / 3;
        if (i == 41) return 2 * plain(42, j, n) / 3 + plain(39, j, n) / 3;
        return plain(i, j, n);
    };
    EXPECT_GE(test::frameOf(p, ccdcam->framesMade(), repaired), 0);
    EXPECT_EQ(test::frameOf(p, ccdcam->framesMade(), plain), -1);
}

}  // namespace

namespace {

// The focus window: 200 lines of 5120 samples around row 4y, sent at once
// and read as a whole-patch frame.
TEST_F(CcdExposure, FocusWindowSkipsAndFrame) {
    ASSERT_NO_FATAL_FAILURE(openCcd(902));
    const struct {
        uint32_t y;
        uint16_t top, bottom;
    } cases[] = {{24, 0, 3132}, {25, 0, 2932}, {500, 1900, 1032}, {758, 2932, 0}, {759, 3132, 0}};
    for (const auto& c : cases) {
        const uint32_t blocks = ccdcam->blocksReceived();
        ASSERT_EQ(SetZORVEXFocusSetting(h, 0, c.y), 0u);
        EXPECT_EQ(ccdcam->blocksReceived(), blocks + 3) << "sent at once";
        const sim::CcdBlock b = ccdcam->block();
        EXPECT_EQ(b.skipTop, c.top) << c.y;
        EXPECT_EQ(b.skipBottom, c.bottom) << c.y;
        EXPECT_EQ(b.lineSize, 5120);
        EXPECT_EQ(b.lines, 200);
        EXPECT_EQ(b.frameMode, 0);
        EXPECT_EQ((uint64_t(b.lineSize) * b.lines * 2 + b.fill) % sim::CcdCamera::kPatch, 0u);
    }
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    ASSERT_EQ(p.width, 5120u);
    ASSERT_EQ(p.height, 200u);
    expectReadout(p, 16, 1, 0, 0);
}

}  // namespace

namespace {

// A product id without a stream format: the reader cannot start, and the
// exposure says so every time rather than reporting a start.
TEST_F(CcdExposure, ExposureWithoutAStreamFormatFails) {
    const sim::CyUsbIdentity identity{0x1618, 0x8321, 0, 0, false};
    device = sim::plugCyUsbCamera(identity, {0x0A, 0x1B}, [](uint16_t, uint16_t) {
        sim::CcdCameraConfig config;
        config.productId = 0x8321;
        config.wheelSlots = 7;
        return std::shared_ptr<sim::UsbCamera>(std::make_shared<sim::CcdCamera>(config));
    });
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(InitZORVEXResource(), 0u);
    ASSERT_EQ(ScanZORVEX(), 1u);
    ASSERT_EQ(GetZORVEXId(0, id), 0u);
    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(InitZORVEX(h), 0u);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR) << "still no reader";
}

}  // namespace

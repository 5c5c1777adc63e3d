// The 5544 x 3684 cameras' single exposures on a sped-up clock: the thread
// that holds sensor register 0 at 16 through the long middle of an exposure
// above 3 s, its ends (close, cancel, a second begin), and the colour
// model's wait for the first, partial frame, which has a deadline.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "K97Fixture.h"
#include "tests/support/StallWatch.h"

namespace {

using namespace k97test;

constexpr double LONG_EXPOSURE_US = 6000000;
constexpr const char* THREAD_BEGIN = "ZORVEX|ZRVK97|ThreadCountExposureTime|ThreadCountExposureTime begin";

class K97ExposureThreadedLargeSensor : public K97Test {
protected:
    // Writes of sensor register 0 since the log was cleared: (time, value).
    std::vector<std::pair<double, uint8_t>> gateWrites() const {
        std::vector<std::pair<double, uint8_t>> out;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.index == GATE && !e.data.empty()) out.emplace_back(e.timeMs, e.data[0]);
        }
        return out;
    }
};

// 16 from 100 ms after the thread starts (the begin's last step, after its
// last FPGA write) until 2.5 s before the exposure has passed, then 0; the
// frame comes after it.
TEST_F(K97ExposureThreadedLargeSensor, LongExposureHoldsRegisterZero) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {300, 200, 48, 32}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_EXPOSURE_US), 0u);
    // The tightest bound below leaves 900 ms past the 100 ms delay: a clock
    // slow enough that a thread's wake-up keeps within it; the bounds grow
    // by the host's longest pause.
    platform::clock::setScale(test::scaleKeeping(1000 - 100));
    device->log().clear();
    const test::StallWatch stalls;
    ASSERT_EQ(exposeSingle(), 0u);
    const double begun = platform::clock::nowMs();
    // On a loaded machine the begin may return some time after the thread
    // started, so the delay is measured from the begin's last FPGA write.
    double started = 0;
    for (const sim::LogEntry& e : controls(FPGA_WRITE)) {
        if (e.timeMs <= begun) started = e.timeMs;
    }
    ASSERT_GT(started, 0);
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    expectSensor(p, 1, 300, 200);
    auto gate = gateWrites();
    gate.erase(std::remove_if(gate.begin(), gate.end(), [&](const auto& w) { return w.first < started; }), gate.end());
    ASSERT_GE(gate.size(), 2u);
    EXPECT_EQ(gate[0].second, 16);
    EXPECT_EQ(gate[1].second, 0);
    const double paused = stalls.longestMs();
    EXPECT_GE(gate[0].first - started, 100 - 1);
    EXPECT_LT(gate[0].first - begun, 1000 + paused);
    EXPECT_GE(gate[1].first - gate[0].first, LONG_EXPOSURE_US / 1000 - 2600 - 1);
    EXPECT_LT(gate[1].first - gate[0].first, LONG_EXPOSURE_US / 1000 - 2600 + 1000 + paused);
    EXPECT_LT(gate[1].first - begun, LONG_EXPOSURE_US / 1000 + paused);
}

// The close ends the thread before the object it uses is freed: it
// returns within the thread's poll and a second, with register 0 back at 0.
TEST_F(K97ExposureThreadedLargeSensor, CloseMidExposureEndsTheThread) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 4 * LONG_EXPOSURE_US), 0u);
    platform::clock::setScale(20);
    ASSERT_EQ(exposeSingle(), 0u);
    std::vector<std::pair<double, uint8_t>> gate;
    ASSERT_TRUE(test::waitFor([&] {
        gate = gateWrites();
        return !gate.empty() && gate.back().second == 16;
    }, 10000));
    // At the real rate, so that a close that waited for the thread's own
    // end would return some 20 s after it should.
    platform::clock::setScale(1);
    const double phaseEnd = gate.back().first + 4 * LONG_EXPOSURE_US / 1000 - 2500;
    ASSERT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_LT(platform::clock::nowMs(), phaseEnd) << "the close waited for the thread's phase to end";
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    EXPECT_EQ(simcam->registers().sensorByte(BANK, GATE), 0);
}

// A begin while the thread of the last one runs starts no second thread;
// a cancel ends it. The second begin's arming writes register 0 as well, so
// the thread's 16 is looked for among the writes, not in the register. The
// clock runs at the real rate: the thread's phase (21 s) outlasts the begins
// however slow the host.
TEST_F(K97ExposureThreadedLargeSensor, OneThreadAtATime) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 4 * LONG_EXPOSURE_US), 0u);
    platform::clock::setScale(1);
    device->log().clear();
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_TRUE(test::waitFor([&] {
        const auto gate = gateWrites();
        return std::any_of(gate.begin(), gate.end(), [](const auto& w) { return w.second == 16; });
    }, 10000));
    EXPECT_EQ(log.count(THREAD_BEGIN), 1u);
    EXPECT_EQ(record().expThreadRunning.load(), 1);
    ASSERT_EQ(CancelZORVEXExposing(h), 0u);
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    EXPECT_EQ(simcam->registers().sensorByte(BANK, GATE), 0);
}

// A DDR that never reaches the first frame's level fails the begin at the
// exposure plus the single-frame time-out; a cancel from another thread
// ends the wait sooner.
TEST_F(K97ExposureThreadedLargeSensor, FirstFrameWaitEnds) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    sim::Usb3Camera::DdrFaults faults;
    faults.levelCap = 100;
    simcam->setDdrFaults(faults);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);  // the shots it makes meanwhile are smaller
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 2000), 0u);
    platform::clock::setScale(20);
    const double start = platform::clock::nowMs();
    EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    EXPECT_GE(platform::clock::nowMs() - start, 2000 + 50);
    EXPECT_TRUE(log.contains("first frame not in the DDR by the deadline"));

    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 600000), 0u);
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        Sleep(500);
        cancelled = CancelZORVEXExposing(h) == 0;
    });
    ExpZORVEXSingleFrame(h);
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(log.count("first frame not in the DDR by the deadline"), 1u) << "the second wait ran to its deadline";
}

// A cancel with readout pauses 2 s before the sensor's gate opens (at the
// next start); a read waiting for the frame (here in the colour model's DDR
// wait) ends at the cancel, before that pause is over.
TEST_F(K97ExposureThreadedLargeSensor, CancelWithReadoutEndsAWaitingReadAtOnce) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {300, 200, 48, 32}));
    // Below the long exposures, so no thread writes the gate.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 2.9e6), 0u);
    uint8_t* buffer = frameBuffer();
    const uint32_t begins = ExpZORVEXSingleFrame(h);
    ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
    device->log().clear();
    std::atomic<double> readEndedMs{0};
    std::atomic<uint32_t> read{0};
    std::thread reader([&] {
        uint32_t w = 0, ht = 0, bpp = 0, ch = 0;
        read = GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer);
        readEndedMs = platform::clock::nowMs();
    });
    Sleep(100);
    const double cancelled = platform::clock::nowMs();
    EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    reader.join();
    EXPECT_EQ(read.load(), ZORVEX_ERROR);
    EXPECT_LT(readEndedMs.load(), cancelled + 2000) << "the read waited out the cancel's pause";
}

}  // namespace

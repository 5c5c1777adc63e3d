// Setters beside a capture loop on the 5544 x 3684 cameras, whose single
// start waits for the camera's first frame after it armed the shot. A setter
// called while a start programs the camera waits for that start alone: it
// comes before a read asked for after it (a loop asks the instant its start
// returns), so it never waits for that read's frame. A read for an exposure
// a change voided after its shot reached the camera answers at once, taking
// nothing of the shot.
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "K97Fixture.h"
#include "sim/camera/FrameTimes.h"
#include "tests/support/ThreadState.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

constexpr uint8_t TURN_FPGA_READ = 0xBC;
constexpr uint16_t TURN_DDR_LEVEL = 4;  // FPGA read index
constexpr uint16_t TURN_PULSE = 1;      // FPGA register 1: a start's last write pulses it
constexpr uint16_t TURN_GAIN_LOW = 9;   // sensor register
constexpr double TURN_SHORT_US = 1000;
// A start's arming pauses this long (library ms): on a clock slow enough for
// it to outlast a starved (sanitized) process, two threads queue for it.
constexpr double TURN_ARMING_MS = 200;
// The next start waits out the voided exposure's cancel pause: on a fast
// clock, as nothing is bounded from above there.
constexpr double TURN_PAUSE_SCALE = 20;

class K97SetterTurnLargeSensorThreaded : public K97Test, public ::testing::WithParamInterface<uint32_t> {
protected:
    void openForShots() {
        ASSERT_NO_FATAL_FAILURE(openIn(GetParam(), ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, REGION));
    }

    // The gain at the other end of its range.
    double otherGain() const {
        double min = 0, max = 0, step = 0;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        return GetZORVEXParam(h, CONTROL_GAIN) == max ? min : max;
    }

    static bool isRequest(const sim::LogEntry& e, uint8_t request, uint16_t reg) {
        return e.kind == sim::LogEntry::Kind::Control && e.request == request && e.index == reg;
    }

    const test::Region REGION{100, 200, 64, 40};
};

// The start runs on one thread; a gain set on a second waits for it, then a
// read asked on a third waits too. The setter, asked first, comes first: no
// request of the read reaches the camera between the start's last write and
// the gain, and the change voids the exposure the read was asked for.
TEST_P(K97SetterTurnLargeSensorThreaded, ASetterDuringAStartComesBeforeAReadAskedAfterIt) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, TURN_SHORT_US), 0u);
    const double gain = otherGain();
    // Taken first: the buffer's length is a reading, which would wait for
    // the setter.
    uint8_t* const buffer = frameBuffer();
    device->log().clear();
    platform::clock::setScale(test::scaleKeeping(TURN_ARMING_MS, test::STARVED_SANITIZED_REAL_MS));
    std::atomic<bool> started{false};
    std::atomic<uint32_t> begun{ZORVEX_ERROR}, set{ZORVEX_ERROR}, read{0};
    std::atomic<pid_t> setterThread{0}, readThread{0};
    std::thread start([&] {
        begun = exposeSingle();
        started = true;
    });
    const auto starting = [&] { return !started.load(); };
    const auto ended = [&] { return started.load(); };
    // The start programs the camera once it writes sensor register 0.
    const bool programming =
        test::waitFor([&] { return ended() || !controls(SENSOR_WRITE).empty(); }, test::CAMERA_PATIENCE_MS) &&
        starting();
    std::thread setter([&] {
        setterThread = test::threadId();
        set = SetZORVEXParam(h, CONTROL_GAIN, gain);
    });
    const bool setterWaits = test::waitAsleep(setterThread, starting, ended, test::CAMERA_PATIENCE_MS);
    std::thread reader([&] {
        readThread = test::threadId();
        uint32_t width = 0, height = 0, bpp = 0, channels = 0;
        read = GetZORVEXSingleFrame(h, &width, &height, &bpp, &channels, buffer);
    });
    const bool readWaits = test::waitAsleep(readThread, starting, ended, test::CAMERA_PATIENCE_MS);
    start.join();
    setter.join();
    reader.join();
    ASSERT_TRUE(programming && setterWaits && readWaits) << "the start ended before the setter and the read waited";
    ASSERT_EQ(begun.load(), 0u);
    ASSERT_EQ(set.load(), 0u);
    EXPECT_EQ(read.load(), ZORVEX_ERROR) << "the change asked before the read did not void its exposure";

    const std::vector<sim::LogEntry> log = device->log().entries();
    size_t gainAt = log.size();
    for (size_t i = 0; i < log.size() && gainAt == log.size(); ++i) {
        if (isRequest(log[i], SENSOR_WRITE, TURN_GAIN_LOW)) gainAt = i;
    }
    ASSERT_LT(gainAt, log.size()) << "the gain was not sent";
    size_t startEnd = 0;
    for (size_t i = 0; i < gainAt; ++i) {
        if (isRequest(log[i], FPGA_WRITE, TURN_PULSE)) startEnd = i;
    }
    ASSERT_GT(startEnd, 0u) << "the start did not arm its shot before the gain";
    size_t levelReads = 0;
    for (size_t i = startEnd + 1; i < gainAt; ++i) levelReads += isRequest(log[i], TURN_FPGA_READ, TURN_DDR_LEVEL);
    EXPECT_EQ(levelReads, 0u) << "the read asked the camera for its level before the gain, asked first, reached it";
}

// The shot is in the camera's DDR when the change voids it; the read asked
// for it then answers ZORVEX_ERROR without a transfer, and the next
// exposure delivers a frame begun after the change.
TEST_P(K97SetterTurnLargeSensorThreaded, AReadForAVoidedShotInTheCameraTakesNothing) {
    ASSERT_NO_FATAL_FAILURE(openForShots());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, TURN_SHORT_US), 0u);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_TRUE(test::waitFor([&] { return simcam->ddrLevel() > 0; }, test::CAMERA_PATIENCE_MS))
        << "the shot never reached the camera's DDR";
    const double changedMs = platform::clock::nowMs();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, otherGain()), 0u);
    device->log().clear();
    test::Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_EQ(device->log().count(sim::LogEntry::Kind::BulkIn), 0u) << "the voided shot was transferred";

    platform::clock::setScale(TURN_PAUSE_SCALE);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    const int64_t n = expectSensor(p, 1, REGION.x, REGION.y);
    ASSERT_GE(n, 0);
    sim::FrameTime t;
    ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
    EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began before the change";
}

INSTANTIATE_TEST_SUITE_P(Models, K97SetterTurnLargeSensorThreaded, ::testing::Values(MONO, COLOUR));

}  // namespace

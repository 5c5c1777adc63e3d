// A program's capture thread takes single frames while its UI thread
// changes the bin, the region and the gain and a third thread cancels the
// exposure now and then (an abort button): no call races another (the
// thread sanitizer watches these rows), every read ends, and once the
// threads are done the camera delivers the frame asked for. One camera of
// each way a cancel reaches a camera: the sensor-timed and command-block
// USB 3 cameras, the DDR-buffered USB 3 cameras (the cooled full-frame,
// the 5544 x 3684 one and the DDR cooled base), the large cooled cameras
// over USB 3 and behind the PCIe card, a USB 2 camera, a streamed and an
// older CCD camera.
#include <optional>

#include "tests/alltypes/SetterRounds.h"
#include "tests/support/ThreadState.h"

namespace {

constexpr auto CANCEL_PAUSE = std::chrono::milliseconds(23);
// How long the loop may take for its call under way once the setters are
// done: a read on a loaded machine, but no cancel's pause drawn out for ever.
constexpr double TURN_PATIENCE_MS = test::CAMERA_PATIENCE_MS;

class CancelBesideSetters : public RegionTable {};

TEST_P(CancelBesideSetters, EveryCallEndsAndTheCameraDeliversAfterThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    const uint32_t bits = row().depths.back();
    ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, BESIDE_SETTERS_EXPOSURE_US), 0u);
    platform::clock::setScale(std::max(row().singleClockScale, row().clockScale));
    double gainMin = 0, gainMax = 0, step = 0;
    const bool gain = offered(CONTROL_GAIN) &&
                      GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &gainMin, &gainMax, &step) == 0 && gainMin < gainMax;

    // Log lines would order the threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    std::atomic<bool> capturing{true};
    std::atomic<int> rounds{0};
    std::atomic<bool> starved{false};
    std::thread ui([&] { setterRounds(h, row().bins.back(), gain, gainMin, gainMax, rounds); });
    // Once the setters are done the loop ends at its next turn; a start that
    // the cancels keep from its turn would wait as long as they come, so the
    // thread stops after a while and the case fails saying so.
    std::thread abort([&] {
        std::optional<test::Patience> turn;
        while (capturing) {
            if (!turn && rounds.load() >= SETTER_ROUNDS) turn.emplace(TURN_PATIENCE_MS);
            if (turn && turn->over()) {
                starved = true;
                return;
            }
            EXPECT_NE(CancelZORVEXExposingAndReadout(h), ZORVEX_ERROR);
            std::this_thread::sleep_for(CANCEL_PAUSE);
        }
    });
    // Reads until the setters are done; a change or a cancel ends the
    // exposure it meets, so only some reads deliver.
    for (int reads = 0; rounds.load() < SETTER_ROUNDS || reads == 0; ++reads) {
        Picture p;
        if (exposeSingle() != ZORVEX_ERROR) readSingle(&p);
    }
    capturing = false;
    ui.join();
    abort.join();
    EnableZORVEXMessage(true);
    ASSERT_FALSE(starved) << "the capture loop's call under way had not ended within " << TURN_PATIENCE_MS
                          << " ms of the library's clock once the setters were done: its start got no turn "
                             "while the abort thread cancelled";

    // The last round's settings: the small region at bin 1.
    Picture p;
    ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
    ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, picture(1, SMALL_ROUND_REGION, false)));
}

std::vector<TypeRow> cancelKinds() {
    return tableRowsOf({4001u, 4036u, 4028u, 4043u, 4044u, 4054u, 1712899587u, 3015u, 890u, 893u});
}

INSTANTIATE_TEST_SUITE_P(Kinds, CancelBesideSetters, ::testing::ValuesIn(cancelKinds()), tableRowName);

// A capture loop whose exposures an abort thread keeps cancelling starts
// again the moment its read fails, so the record's stream lock is free only
// for an instant between its calls: a setter that waits for the call under
// way still goes next, before the loop's next start, rather than after as
// many starts as the loop makes before the setter happens to win the lock.
// The call under way is the test holding the lock; once the setter waits
// for it (asleep in the lock), the test lets the lock go and takes it again
// at once, and then reads the setter's value back.
constexpr int TURN_ROUNDS = 5;

class SettersInTurn : public RegionTable {};

TEST_P(SettersInTurn, ASetterWaitsForTheCallUnderWayOnlyThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    double gainMin = 0, gainMax = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &gainMin, &gainMax, &step), 0u);
    ASSERT_LT(gainMin, gainMax);
    TurnLock& stream = record().streamlock;
    for (int round = 0; round < TURN_ROUNDS; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const double gain = GetZORVEXParam(h, CONTROL_GAIN) == gainMax ? gainMin : gainMax;
        stream.lock();
        std::atomic<pid_t> setterThread{0};
        std::atomic<uint32_t> set{1};
        std::thread setter([&] {
            setterThread = test::threadId();
            set = SetZORVEXParam(h, CONTROL_GAIN, gain);
        });
        // Asleep in the lock: waiting for it, its turn drawn.
        const bool waits = test::waitAsleep(
            setterThread, [] { return record().streamwaiters.load() == 1; }, [] { return false; },
            test::CAMERA_PATIENCE_MS);
        stream.unlock();
        stream.lock();
        const double reading = GetZORVEXParam(h, CONTROL_GAIN);
        stream.unlock();
        setter.join();
        ASSERT_TRUE(waits) << "the setter never waited for the lock";
        EXPECT_EQ(set.load(), 0u);
        EXPECT_EQ(reading, gain) << "the lock's holder took it again before the setter waiting for it";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettersInTurn, ::testing::ValuesIn(tableRowsOf({4001u, 1712899587u})),
                         tableRowName);

}  // namespace

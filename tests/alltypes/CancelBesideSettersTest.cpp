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
#include "tests/alltypes/SetterRounds.h"

namespace {

constexpr auto CANCEL_PAUSE = std::chrono::milliseconds(23);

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
    std::thread ui([&] { setterRounds(h, row().bins.back(), gain, gainMin, gainMax, rounds); });
    std::thread abort([&] {
        while (capturing) {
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
// again the moment its read fails, so the record's locks are free only for
// an instant between its calls: a setter waiting beside it still goes in
// turn, after the start under way, rather than after as many as the loop
// makes before it happens to win the lock.
constexpr int TURN_SETTER_CALLS = 12;
constexpr int STARTS_A_SETTER_MAY_WAIT = 5;  // the one under way, and room for a busy machine

class SettersInTurn : public RegionTable {};

TEST_P(SettersInTurn, ASetterWaitsForTheStartUnderWayOnlyThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, BESIDE_SETTERS_EXPOSURE_US), 0u);
    double gainMin = 0, gainMax = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &gainMin, &gainMax, &step), 0u);
    ASSERT_LT(gainMin, gainMax);
    EnableZORVEXMessage(false);
    std::atomic<bool> capturing{true};
    std::atomic<int> starts{0};
    std::thread abort([&] {
        while (capturing) {
            CancelZORVEXExposingAndReadout(h);
            std::this_thread::sleep_for(CANCEL_PAUSE);
        }
    });
    std::thread capture([&] {
        while (capturing) {
            Picture p;
            if (exposeSingle() != ZORVEX_ERROR) readSingle(&p);
            ++starts;
        }
    });
    int longest = 0;
    for (int n = 0; n < TURN_SETTER_CALLS; ++n) {
        std::this_thread::sleep_for(SETTER_PAUSE);
        const int before = starts.load();
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, n % 2 == 0 ? gainMax : gainMin), 0u);
        longest = std::max(longest, starts.load() - before);
    }
    capturing = false;
    capture.join();
    abort.join();
    EnableZORVEXMessage(true);
    EXPECT_LE(longest, STARTS_A_SETTER_MAY_WAIT) << "a setter waited for that many of the loop's starts";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettersInTurn, ::testing::ValuesIn(tableRowsOf({4001u, 1712899587u})),
                         tableRowName);

}  // namespace

// Two status threads of a program poll GetZORVEXReadingProgress while its
// capture thread takes single frames and its UI thread changes the bin, the
// region and the controls: every answer is a percentage, and no reading
// races a setter, the read or the other reading (the thread sanitizer
// watches these rows). One camera
// of each way the progress is kept: counted by the reader (4001, 3015, the
// cooled 4054, whose delivered read marks the whole frame read) and the
// streamed CCD cameras' assembled bytes over the frame's geometry (890).
#include "tests/alltypes/SetterRounds.h"

namespace {

class ProgressBesideSetters : public RegionTable {};

TEST_P(ProgressBesideSetters, EveryReadingIsAPercentageThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, BESIDE_SETTERS_EXPOSURE_US), 0u);
    platform::clock::setScale(std::max(row().singleClockScale, row().clockScale));
    double gainMin = 0, gainMax = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &gainMin, &gainMax, &step), 0u);

    // Log lines would order the threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    std::atomic<bool> done{false};
    std::atomic<int> readings{0};
    const auto poll = [&] {
        while (!done) {
            const double progress = GetZORVEXReadingProgress(h);
            if (!(progress >= 0 && progress <= 100)) ADD_FAILURE() << "progress " << progress << " %";
            ++readings;
        }
    };
    std::thread status[] = {std::thread(poll), std::thread(poll)};
    std::atomic<int> rounds{0};
    std::thread ui([&] { setterRounds(h, row().bins.back(), true, gainMin, gainMax, rounds); });
    // Reads until the setters are done; a change voids the exposure it
    // meets, so only some reads deliver.
    for (int reads = 0; rounds.load() < SETTER_ROUNDS || reads == 0; ++reads) {
        Picture p;
        if (exposeSingle() != ZORVEX_ERROR) readSingle(&p);
    }
    ui.join();
    test::waitFor([&] { return readings.load() >= 2; }, test::CAMERA_PATIENCE_MS);
    done = true;
    for (std::thread& t : status) t.join();
    EnableZORVEXMessage(true);
    EXPECT_GE(readings.load(), 2);
}

std::vector<TypeRow> progressKinds() { return tableRowsOf({4001u, 3015u, 890u, 4054u}); }

INSTANTIATE_TEST_SUITE_P(Kinds, ProgressBesideSetters, ::testing::ValuesIn(progressKinds()), tableRowName);

}  // namespace

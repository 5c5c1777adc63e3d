// Two status threads of a program poll GetZORVEXReadingProgress while its
// capture thread takes single frames and its UI thread changes the bin, the
// region and the controls: every answer is a percentage, and no reading
// races a setter, the read or the other reading (the thread sanitizer
// watches these rows). One camera
// of each way the progress is kept: counted by the reader (4001, 3015, the
// cooled 4054, whose delivered read marks the whole frame read) and the
// streamed CCD cameras' assembled bytes over the frame's geometry (890).
#include <atomic>
#include <thread>

#include "tests/alltypes/RegionTable.h"

namespace {

// A setter round every 37 ms of real time, as a program's panel refresh.
constexpr auto PROGRESS_SETTER_PAUSE = std::chrono::milliseconds(37);
constexpr int PROGRESS_SETTER_ROUNDS = 6;
constexpr double PROGRESS_EXPOSURE_US = 1000;

class ProgressBesideSetters : public RegionTable {};

TEST_P(ProgressBesideSetters, EveryReadingIsAPercentageThreaded) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, PROGRESS_EXPOSURE_US), 0u);
    platform::clock::setScale(std::max(row().singleClockScale, row().clockScale));
    double gainMin = 0, gainMax = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &gainMin, &gainMax, &step), 0u);
    // Two regions far apart in size at each bin mode, so that every round
    // programs a new geometry.
    const uint32_t binned = row().bins.back();
    const Region small{7, 5, 33, 21}, large{16, 12, 301, 203};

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
    std::thread ui([&] {
        for (int n = 0; n < PROGRESS_SETTER_ROUNDS; ++n) {
            const uint32_t bin = n % 2 == 0 ? binned : 1;
            const Region& r = n % 4 < 2 ? small : large;
            EXPECT_EQ(SetZORVEXBinMode(h, bin, bin), 0u);
            EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
            EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, n % 2 == 0 ? gainMin : gainMax), 0u);
            ++rounds;
            std::this_thread::sleep_for(PROGRESS_SETTER_PAUSE);
        }
    });
    // Reads until the setters are done; a change voids the exposure it
    // meets, so only some reads deliver.
    for (int reads = 0; rounds.load() < PROGRESS_SETTER_ROUNDS || reads == 0; ++reads) {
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

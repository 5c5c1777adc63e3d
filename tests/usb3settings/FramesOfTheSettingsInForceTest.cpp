// Every USB3 camera through the C API: after a change of exposure, gain,
// offset, region, binning, depth or stream mode answered with success, the
// next frame delivered, single or live, began its exposure after the change.
// Which frame a picture is comes from its pixels; when that frame began,
// from the record the simulated camera keeps (ZORVEX_SIM_FRAME_TIMES).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/usb3settings/Usb3Rows.h"

namespace {

// Wall-clock milliseconds, the record's clock.
double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The file of this process where the simulated camera records when each
// frame it sent began its exposure. The camera reads the variable at its
// first frame: it is set before the program's first test.
struct FrameStartsFile {
    const std::string path = testing::TempDir() + "frame_starts_" + std::to_string(getpid());
    FrameStartsFile() { setenv("ZORVEX_SIM_FRAME_TIMES", path.c_str(), 1); }
    ~FrameStartsFile() { std::remove(path.c_str()); }
};
const FrameStartsFile FRAME_STARTS_FILE;

// The record from the start of a test on.
class FrameStarts {
public:
    FrameStarts() : path_(FRAME_STARTS_FILE.path) { std::remove(path_.c_str()); }

    // When frame n began (the latest one of that number); NaN when the
    // camera recorded none.
    double of(int64_t n) const {
        std::ifstream in(path_);
        double start = NAN;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            int64_t number = -1;
            double ms = NAN;
            if (fields >> number >> ms && number == n) start = ms;
        }
        return start;
    }

private:
    const std::string path_;
};

constexpr double SHORT_US = 1000;
constexpr double LONG_US = 400000;

// One change: what it sets, and the picture the frames then show.
struct Change {
    const char* what;
    std::function<uint32_t()> apply;
    uint32_t bits, bin;
    Region region;
};

class FramesOfTheSettingsInForce : public RegionTable {
protected:
    void SetUp() override {
        RegionTable::SetUp();
        starts_ = std::make_unique<FrameStarts>();
    }

    // The frame the picture shows began after `changedMs` (wall clock).
    void expectBegunAfter(const Picture& p, bool live, const Change& c, double changedMs) {
        SCOPED_TRACE(c.what);
        const Region shown = picture(c.bin, c.region, live);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, c.bits, shown));
        const int64_t n = frameShown(p, c.bits, c.bin, shown, live);
        ASSERT_GE(n, 0) << NO_MATCH;
        const double began = starts_->of(n);
        ASSERT_FALSE(std::isnan(began)) << "frame " << n << " is not in the camera's record";
        EXPECT_GE(began, changedMs) << "frame " << n << " began " << changedMs - began << " ms before the change";
    }

    // The changes a camera takes, in order, from 16 bits, bin 1 and `first`
    // at a 1 ms exposure; the last one lengthens the exposure.
    std::vector<Change> changes(const Region& first) {
        std::vector<Change> out;
        const auto otherEnd = [this](uint32_t control) -> double {
            double min = 0, max = 0, step = 0;
            if (IsZORVEXControlAvailable(h, control) != 0 ||
                GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0 || min >= max) {
                return NAN;
            }
            return GetZORVEXParam(h, control) == max ? min : max;
        };
        for (uint32_t control : {uint32_t(CONTROL_GAIN), uint32_t(CONTROL_OFFSET)}) {
            const double value = otherEnd(control);
            if (std::isnan(value)) continue;
            out.push_back({control == CONTROL_GAIN ? "gain" : "offset",
                           [this, control, value] { return SetZORVEXParam(h, control, value); }, 16, 1, first});
        }
        const Region moved{first.x + 8, first.y + 16, first.xsize, first.ysize};
        const auto regionSet = [this](const Region& r) { return SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize); };
        out.push_back({"region", [regionSet, moved] { return regionSet(moved); }, 16, 1, moved});
        const Region binned{moved.x / 2, moved.y / 2, moved.xsize / 2, moved.ysize / 2};
        out.push_back({"bin",
                       [this, regionSet, binned] {
                           const uint32_t bin = SetZORVEXBinMode(h, 2, 2);
                           return bin != 0 ? bin : regionSet(binned);
                       },
                       16, 2, binned});
        out.push_back({"depth", [this] { return SetZORVEXBitsMode(h, 8); }, 8, 2, binned});
        out.push_back({"exposure", [this] { return SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_US); }, 8, 2, binned});
        return out;
    }

    std::unique_ptr<FrameStarts> starts_;
};

// Tall enough that the 2 x 2 binned picture runs through every 16-bit value
// of the pattern: a binned 16-bit sum saturates more often than not, and a
// short picture whose every sample saturated would show no frame number.
const Region FIRST{40, 40, 64, 80};

class LiveFramesOfTheSettingsInForce : public FramesOfTheSettingsInForce {};
class SingleFramesOfTheSettingsInForce : public FramesOfTheSettingsInForce {};

TEST_P(LiveFramesOfTheSettingsInForce, BeganAfterEachChange) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(setUpFrame(16, 1, FIRST));
    const Change start{"stream mode", nullptr, 16, 1, FIRST};
    const double switched = wallMs();
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE, &FIRST));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_NO_FATAL_FAILURE(expectBegunAfter(p, true, start, switched));
    for (const Change& c : changes(FIRST)) {
        const double changed = wallMs();
        const double changedOnClock = platform::clock::nowMs();
        ASSERT_EQ(c.apply(), 0u) << c.what;
        ASSERT_EQ(readLive(&p), 0u) << c.what;
        ASSERT_NO_FATAL_FAILURE(expectBegunAfter(p, true, c, changed));
        if (std::string(c.what) == "exposure") {
            EXPECT_GE(platform::clock::nowMs() - changedOnClock, LONG_US / 1000) << "a whole new exposure";
        }
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST_P(SingleFramesOfTheSettingsInForce, BeganAfterEachChange) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE, &FIRST));
    ASSERT_NO_FATAL_FAILURE(setUpFrame(16, 1, FIRST));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    const Change start{"stream mode", nullptr, 16, 1, FIRST};
    const double switched = wallMs();
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE, &FIRST));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
    ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
    ASSERT_NO_FATAL_FAILURE(expectBegunAfter(p, false, start, switched));
    for (const Change& c : changes(FIRST)) {
        const double changed = wallMs();
        ASSERT_EQ(c.apply(), 0u) << c.what;
        ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p)) << c.what;
        ASSERT_NO_FATAL_FAILURE(expectBegunAfter(p, false, c, changed));
    }
}

INSTANTIATE_TEST_SUITE_P(Usb3, LiveFramesOfTheSettingsInForce,
                         ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)),
                         usb3RowName);

// The classes whose single frames are the stream's next frames (the others
// read a shot the exposure starts out of the camera's memory).
INSTANTIATE_TEST_SUITE_P(Usb3, SingleFramesOfTheSettingsInForce,
                         ::testing::ValuesIn(usb3Rows({4001, 4002, 4004, 4005, 4007, 4008, 4013, 4019, 4025,
                                                       4026, 4076, 4023, 4028, 4029, 4036})),
                         usb3RowName);

}  // namespace

// Every USB3 camera through the C API: after a change of exposure, gain,
// offset, region, binning, depth or stream mode answered with success (live,
// also speed, USB traffic and white balance), the next frame delivered,
// single or live, began its exposure after the change; so does a live frame
// whose read returns after a change another thread made meanwhile. The
// library's own automatic exposure steps are no change: live frames keep
// coming without restarts. Which frame a picture is comes from its pixels;
// when that frame began, from the record the simulated camera keeps
// (ZORVEX_SIM_FRAME_TIMES, or in the process sim/camera/FrameTimes.h).
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/camera/FrameTimes.h"
#include "tests/usb3common/CommonFrames.h"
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

// Tall enough that the 2 x 2 binned picture runs through every 16-bit value
// of the pattern: a binned 16-bit sum saturates more often than not, and a
// short picture whose every sample saturated would show no frame number.
const Region FIRST{40, 40, 64, 80};

class FramesOfTheSettingsInForce : public RegionTable {
protected:
    void SetUp() override {
        RegionTable::SetUp();
        starts_ = std::make_unique<FrameStarts>();
    }

    // The frame the picture shows began after `changedMs` (wall clock). The
    // generic camera takes none of the settings (the library sends it
    // nothing, its geometry is set beside the library): its pictures show
    // the geometry in force, the pattern from its own origin with its frame
    // number over the first bytes, whenever they began.
    void expectBegunAfter(const Picture& p, bool live, const Change& c, double changedMs) {
        SCOPED_TRACE(c.what);
        const Region shown = picture(c.bin, c.region, live);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, c.bits, shown));
        if (row().frames == Frames::Generic) {
            EXPECT_GE(commontest::frameNumberOf(p, c.bits, c.bin, simcam->framesMade()), 0) << NO_MATCH;
            return;
        }
        const int64_t n = frameShown(p, c.bits, c.bin, shown, live);
        ASSERT_GE(n, 0) << NO_MATCH;
        const double began = starts_->of(n);
        ASSERT_FALSE(std::isnan(began)) << "frame " << n << " is not in the camera's record";
        EXPECT_GE(began, changedMs) << "frame " << n << " began " << changedMs - began << " ms before the change";
    }

    // The other end of the control's range from its value; NaN where the
    // camera does not offer it with a range.
    double otherEnd(uint32_t control) const {
        double min = 0, max = 0, step = 0;
        if (IsZORVEXControlAvailable(h, control) != 0 || GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0 ||
            min >= max) {
            return NAN;
        }
        return GetZORVEXParam(h, control) == max ? min : max;
    }

    // The changes a camera takes, in order, from 16 bits, bin 1 and `first`
    // at a 1 ms exposure; the last one lengthens the exposure. Live video
    // also takes speed, USB traffic and white balance.
    std::vector<Change> changes(const Region& first, bool live) {
        std::vector<Change> out;
        struct Named {
            uint32_t control;
            const char* what;
            bool liveOnly;
        };
        const Named controls[] = {{CONTROL_GAIN, "gain", false},
                                  {CONTROL_OFFSET, "offset", false},
                                  {CONTROL_SPEED, "speed", true},
                                  {CONTROL_USBTRAFFIC, "USB traffic", true},
                                  {CONTROL_WBRED, "white balance red", true},
                                  {CONTROL_WBGREEN, "white balance green", true},
                                  {CONTROL_WBBLUE, "white balance blue", true}};
        for (const Named& c : controls) {
            if (c.liveOnly && !live) continue;
            const double value = otherEnd(c.control);
            if (std::isnan(value)) continue;
            const uint32_t control = c.control;
            out.push_back({c.what, [this, control, value] { return SetZORVEXParam(h, control, value); }, 16, 1, first});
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

    // Live video of FIRST at the depth, bin 1 and a 1 ms exposure, its first
    // frame read.
    void startLive(uint32_t bits) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, FIRST));
        ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_LIVE, &FIRST));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
    }

    std::unique_ptr<FrameStarts> starts_;
};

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
    for (const Change& c : changes(FIRST, true)) {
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
    ASSERT_NO_FATAL_FAILURE(genericCameraSends(16, 1, FIRST));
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
    for (const Change& c : changes(FIRST, false)) {
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(c.bits, c.bin, c.region));
        const double changed = wallMs();
        ASSERT_EQ(c.apply(), 0u) << c.what;
        ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p)) << c.what;
        ASSERT_NO_FATAL_FAILURE(expectBegunAfter(p, false, c, changed));
    }
}

// Thread B, a program's UI thread, reads the clock and sets the gain and,
// on a colour camera, the red balance (each to one end of its range, then
// the other) while thread A polls live frames; a frame A's read delivers
// once B's setter has answered began after B read the clock, however the
// read and the change interleave.
class LiveChangeWhileAnotherThreadPolls : public FramesOfTheSettingsInForce {};

TEST_P(LiveChangeWhileAnotherThreadPolls, NoFrameBegunBeforeTheChangeThreaded) {
    ASSERT_NO_FATAL_FAILURE(startLive(16));
    // A sixteenth of the image: each delivered frame holds the read, and a
    // change that waits for it, a while.
    const Region shown{0, 0, row().width / 4, row().height / 4};
    ASSERT_EQ(SetZORVEXResolution(h, shown.x, shown.y, shown.xsize, shown.ysize), 0u);
    std::vector<std::pair<uint32_t, double>> settings;
    for (uint32_t control : {uint32_t(CONTROL_GAIN), uint32_t(CONTROL_WBRED)}) {
        const double value = otherEnd(control);
        if (!std::isnan(value)) settings.push_back({control, value});
    }
    ASSERT_FALSE(settings.empty());
    constexpr int CHANGES = 16;
    std::array<double, CHANGES> calledAt{};
    std::atomic<int> answered{0}, delivered{0};
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int k = 0; k < CHANGES && !done; ++k) {
            // A reads on meanwhile: the change lands while it polls.
            const int seen = delivered;
            test::waitFor([&] { return done || delivered > seen; }, test::CAMERA_PATIENCE_MS);
            auto& [control, value] = settings[size_t(k) % settings.size()];
            const double before = GetZORVEXParam(h, control);
            calledAt[k] = platform::clock::nowMs();
            EXPECT_EQ(SetZORVEXParam(h, control, value), 0u) << "control " << control << " = " << value;
            answered = k + 1;
            value = before;
        }
    });
    uint8_t* buffer = frameBuffer();
    int afterLast = 0;
    const bool ended = test::waitFor([&] {
        Picture p;
        const uint32_t read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
        const int changes = answered;
        if (read != 0) return false;
        keepPicture(&p, read);
        ++delivered;
        if (changes == CHANGES) ++afterLast;
        if (changes > 0) {
            const int64_t n = frameShown(p, 16, 1, shown, true);
            sim::FrameTime t;
            if (n < 0 || !sim::frameTime(uint32_t(n), &t)) {
                ADD_FAILURE() << NO_MATCH << " among the frames the camera sent";
            } else {
                EXPECT_GE(t.startMs, calledAt[changes - 1])
                    << "frame " << n << " began " << calledAt[changes - 1] - t.startMs << " ms before change "
                    << changes;
            }
        }
        return afterLast >= 2 || HasFailure();
    }, test::CAMERA_PATIENCE_MS);
    done = true;
    ui.join();
    EXPECT_TRUE(ended) << "live frames stopped after " << delivered << " frames and " << answered << " changes";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The library's own automatic gain: its steps change the gain while live
// frames come, and the camera's output never starts afresh for them (a
// change the program makes does).
class LiveAutoGain : public FramesOfTheSettingsInForce {};

TEST_P(LiveAutoGain, StepsRestartNothing) {
    ASSERT_NO_FATAL_FAILURE(startLive(8));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    // From the lowest gain the steps raise it (the pattern meters darker than
    // their target) until the range ends.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, min), 0u);
    constexpr double METERED_GAIN = 2;  // the whole region metered, gain steps
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, METERED_GAIN), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const double gain = GetZORVEXParam(h, CONTROL_GAIN);
    const uint32_t resets = simcam->outputResets();
    constexpr int FRAMES = 8;
    for (int i = 0; i < FRAMES; ++i) ASSERT_EQ(readLive(&p), 0u) << "frame " << i;
    EXPECT_NE(GetZORVEXParam(h, CONTROL_GAIN), gain) << "no automatic step ran";
    EXPECT_EQ(simcam->outputResets(), resets) << "the camera's output started afresh";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, 0), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, min), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GT(simcam->outputResets(), resets) << "a change of the program's restarts the output";
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Usb3, LiveFramesOfTheSettingsInForce,
                         ::testing::ValuesIn(usb3Rows(USB3_FRAME_TYPES)),
                         usb3RowName);

// The classes whose single frames are the stream's next frames (the others
// read a shot the exposure starts out of the camera's memory), the generic
// camera among them.
INSTANTIATE_TEST_SUITE_P(Usb3, SingleFramesOfTheSettingsInForce,
                         ::testing::ValuesIn(usb3Rows({4001, 4002, 4004, 4005, 4007, 4008, 4013, 4019, 4025,
                                                       4026, 4076, 4023, 4028, 4029, 4036, 4046})),
                         usb3RowName);

INSTANTIATE_TEST_SUITE_P(Usb3, LiveChangeWhileAnotherThreadPolls, ::testing::ValuesIn(usb3Rows({4001, 4005, 4036})),
                         usb3RowName);

// The classes whose live path runs the automatic exposure and gain.
INSTANTIATE_TEST_SUITE_P(Usb3, LiveAutoGain, ::testing::ValuesIn(usb3Rows({4036, 4044})), usb3RowName);

}  // namespace

// A call during which the camera's control transfers failed answers an
// error and holds nothing: the same value sent again once the camera answers
// reaches it, and the frames carry it. The simulated camera fails every
// control transfer during one call (a setter, a start, a live read, an init);
// the exposure is judged by the camera's record of the frame a picture
// shows, the gain by the camera's registers against those a plain set of
// the same gain leaves.
#include <cmath>
#include <initializer_list>
#include <string>

#include "sim/usb2/Usb2Camera.h"
#include "sim/usb3/Usb3Camera.h"
#include "tests/alltypes/RegionTable.h"

namespace {

// The exposure in force, then those set in turn: each phase's value differs
// from the one before, so that only a value the camera took shows.
constexpr double IN_FORCE_US = 80000, SET_US = 100000, STARTED_US = 120000, AFTER_INIT_US = 90000;
// The camera's frames last whole lines of its sensor.
constexpr double EXPOSURE_TOLERANCE = 0.02, LINES_MS = 0.6;
constexpr int FAIL_ALWAYS = 1 << 30;
constexpr double FAILING_SCALE = 50;

// The table's rows of these types, in their order.
std::vector<TypeRow> rowsOf(std::initializer_list<uint32_t> types) {
    std::vector<TypeRow> out;
    for (uint32_t type : types) {
        for (const TypeRow& r : TYPES) {
            if (r.type == type) out.push_back(r);
        }
    }
    return out;
}

class FailedTransfers : public RegionTable {
protected:
    uint32_t bits() const {
        return std::find(row().depths.begin(), row().depths.end(), 8u) != row().depths.end() ? 8 : row().depths[0];
    }
    // A small region of the image the camera reads quickly: its far corner.
    Region corner(bool live) const {
        const uint32_t w = imageWidth(live), hgt = imageHeight(live);
        return {w - 37, hgt - 23, 37, 23};
    }

    void setUp(bool live) {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NO_FATAL_FAILURE(enterMode(live ? ZORVEX_STREAM_LIVE : ZORVEX_STREAM_SINGLE));
        region = corner(live);
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, IN_FORCE_US), 0u);
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(expectExposed(live, IN_FORCE_US, "the exposure in force"));
    }

    // The camera's record of the next frame delivered (live: the second,
    // the first may have begun before what came last).
    void nextFrame(bool live, sim::FrameTime* t) {
        Picture p;
        if (live) {
            for (int i = 0; i < 2; ++i) ASSERT_EQ(readLive(&p), 0u);
        } else {
            ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        }
        const int64_t n = frameShown(p, bits(), 1, picture(1, region, live), live);
        ASSERT_GE(n, 0) << NO_MATCH;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), t)) << "the camera sent no frame " << n;
    }

    void expectExposed(bool live, double us, const char* what) {
        SCOPED_TRACE(what);
        sim::FrameTime t;
        ASSERT_NO_FATAL_FAILURE(nextFrame(live, &t));
        const double ms = us / 1000;
        EXPECT_NEAR(t.exposedMs, ms, EXPOSURE_TOLERANCE * ms + LINES_MS)
            << "frame " << t.frame << " exposed " << t.exposedMs << " ms, " << ms << " ms set";
    }

    // Every control transfer fails from here (the log holds what came
    // after), on a fast clock: the recovery of each failed request pauses.
    void failControls() {
        device->log().clear();
        device->faults().failControl(sim::FaultPlan::kAny, FAIL_ALWAYS);
        platform::clock::setScale(FAILING_SCALE);
    }
    // The camera answers again: the control transfers that failed meanwhile
    // (the filter wheel's replies to its polls, whose failures are expected,
    // aside).
    size_t answerAgain() {
        device->faults().clear();
        platform::clock::setScale(row().clockScale);
        return failedSoFar();
    }
    size_t failedSoFar() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.status != 0 && e.request != 0xC3) ++n;
        }
        return n;
    }

    // A set made while every control transfer fails: an error where any of
    // them failed (then it is sent again once the camera answers), else
    // the class stored it for the next start or read.
    void setWhileFailing(uint32_t control, double value) {
        failControls();
        const uint32_t set = SetZORVEXParam(h, control, value);
        if (answerAgain() == 0) {
            EXPECT_EQ(set, 0u) << "nothing was sent, nothing failed";
            return;
        }
        EXPECT_EQ(set, ZORVEX_ERROR) << "the set answered success while the camera took none of it";
        ASSERT_EQ(SetZORVEXParam(h, control, value), 0u);
    }

    // Control writes the camera received since the log was cleared.
    size_t controlWrites() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if ((e.requestType & 0x80) == 0) ++n;
        }
        return n;
    }

    // What the host wrote into the camera's registers.
    std::string registers() const {
        std::string out;
        if (simcam != nullptr) {
            const sim::Usb3Registers r = simcam->registers();
            out.append(r.fpga.begin(), r.fpga.end());
            for (const auto& [k, v] : r.sensor) out += std::to_string(k) + "=" + std::to_string(v) + ";";
            for (const auto& [k, v] : r.sensorWords) out += std::to_string(k) + "=" + std::to_string(v) + ";";
            for (const auto& [k, v] : r.commands) out += std::to_string(k) + ":" + std::string(v.begin(), v.end());
        }
        if (usb2cam != nullptr) {
            for (const auto& [k, v] : usb2cam->registers()) out += std::to_string(k) + "=" + std::to_string(v) + ";";
        }
        return out;
    }

    // Set while the camera answers nothing: an error; sent again: the
    // frames carry it; sent a third time: held, nothing goes to the camera.
    void exposureSentAgain(double us) {
        SCOPED_TRACE("an exposure set while the camera fails");
        ASSERT_NO_FATAL_FAILURE(setWhileFailing(CONTROL_EXPOSETIME, us));
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, us, "once the camera answers"));
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), us);
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, us), 0u);
        EXPECT_EQ(controlWrites(), 0u) << "the exposure in force went to the camera again";
    }

    // A start whose writes (the exposure the setter left to it) the camera
    // did not take answers an error, and the next start sends them.
    void startRefused(double us) {
        SCOPED_TRACE("a start while the camera fails");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, us), 0u);
        failControls();
        const uint32_t started = exposeSingle();
        ASSERT_GT(answerAgain(), 0u) << "the start sent nothing";
        EXPECT_EQ(started, ZORVEX_ERROR) << "the camera took none of the start";
        Picture p;
        EXPECT_NE(readSingle(&p), 0u) << "a frame of a start the camera did not take";
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, us, "the next start"));
    }

    // Two gains of the camera's range, a quarter and half way up.
    void twoGains(double* low, double* high) {
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        *low = min + std::floor((max - min) / 4);
        *high = min + std::floor((max - min) / 2);
    }

    // The gain sent again leaves the camera's registers as a plain set of it.
    void gainSentAgain(double exposureUs) {
        SCOPED_TRACE("a gain set while the camera fails");
        double low = 0, high = 0;
        ASSERT_NO_FATAL_FAILURE(twoGains(&low, &high));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, low), 0u);
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, exposureUs, "low gain"));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, high), 0u);
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, exposureUs, "high gain"));
        const std::string plain = registers();

        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, low), 0u);
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, exposureUs, "low gain again"));
        ASSERT_NO_FATAL_FAILURE(setWhileFailing(CONTROL_GAIN, high));
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, exposureUs, "high gain sent again"));
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), high);
        EXPECT_TRUE(registers() == plain) << "the camera does not hold what a plain set of the gain gives it";
    }

    // An init the camera took nothing of answers an error and holds
    // nothing: no exposure starts until an init is taken; then the frames
    // carry the exposure set before (the one the program sets again where
    // the init presets its own).
    void initRefused(double us) {
        SCOPED_TRACE("an init while the camera fails");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, us), 0u);
        failControls();
        EXPECT_EQ(InitZORVEX(h), ZORVEX_ERROR) << "the camera took none of the init";
        answerAgain();
        EXPECT_EQ(exposeSingle(), ZORVEX_ERROR) << "an exposure of a camera whose init failed";
        platform::clock::setScale(FAILING_SCALE);  // the init's pauses
        ASSERT_EQ(InitZORVEX(h), 0u);
        platform::clock::setScale(row().clockScale);
        ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
        if (row().initOnStreamMode) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, us), 0u);
        }
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), us);
        ASSERT_NO_FATAL_FAILURE(expectExposed(false, us, "after another init"));
    }

    Region region{};
};

// Single frames after a setter, a start and an init whose writes failed.
TEST_P(FailedTransfers, SingleFramesCarryWhatWasSetAfterTheCameraFailed) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    ASSERT_NO_FATAL_FAILURE(exposureSentAgain(SET_US));
    ASSERT_NO_FATAL_FAILURE(startRefused(STARTED_US));
    ASSERT_NO_FATAL_FAILURE(gainSentAgain(STARTED_US));
    ASSERT_NO_FATAL_FAILURE(initRefused(AFTER_INIT_US));
}

// In live video the exposure a setter leaves to the next read, or sends
// itself, reaches the frames whatever failed on its way.
TEST_P(FailedTransfers, LiveFramesCarryWhatWasSetAfterTheCameraFailed) {
    if (row().singleOnly || row().noLive) GTEST_SKIP() << "no live video";
    ASSERT_NO_FATAL_FAILURE(setUp(true));
    failControls();
    const uint32_t set = SetZORVEXParam(h, CONTROL_EXPOSETIME, SET_US);
    const size_t failedInSet = failedSoFar();
    // One read while the camera still fails: where the setter left the
    // exposure to the reads, this one tries to send it.
    Picture p;
    const uint32_t read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, frameBuffer());
    const size_t failedInRead = answerAgain() - failedInSet;
    EXPECT_EQ(set, failedInSet > 0 ? ZORVEX_ERROR : 0u) << failedInSet << " transfers of the set failed";
    if (failedInRead > 0) {
        EXPECT_EQ(read, ZORVEX_ERROR) << "a frame of a read whose writes failed";
    }
    if (set != 0) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SET_US), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(expectExposed(true, SET_US, "after the failure"));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A gain set and a start while the camera answers nothing both answer an
// error; then the camera ends up holding what a plain set of that gain
// gives it. K96 (4026) stores the gain and sends what changed with the next
// start, so that start carries it; the cooled K96 (4028) writes it at once,
// so it goes out when set again after the failed start.
class FailedStartSendsTheGain : public FailedTransfers {
protected:
    bool gainGoesWithTheStart() const { return row().type == 4026; }
};

TEST_P(FailedStartSendsTheGain, TheCameraEndsWithTheGainSet) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    double low = 0, high = 0;
    ASSERT_NO_FATAL_FAILURE(twoGains(&low, &high));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, high), 0u);
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "high gain"));
    const std::string plain = registers();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, low), 0u);
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "low gain"));

    failControls();
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, high), ZORVEX_ERROR) << "the camera took no gain";
    EXPECT_EQ(exposeSingle(), ZORVEX_ERROR) << "the camera took none of the start";
    ASSERT_GT(answerAgain(), 0u);
    Picture p;
    EXPECT_NE(readSingle(&p), 0u) << "a frame of a start the camera did not take";
    if (!gainGoesWithTheStart()) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, high), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "the next start"));
    EXPECT_TRUE(registers() == plain) << "the camera does not hold what a plain set of the gain gives it";
}

INSTANTIATE_TEST_SUITE_P(K96, FailedStartSendsTheGain, ::testing::ValuesIn(rowsOf({4026, 4028})),
                         [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

std::vector<TypeRow> failingRows() {
    return rowsOf({3001, 3002, 3008, 3012, 3014, 3015, 4001, 4007, 4013, 4026, 4028, 4036, 4038, 4041, 4043, 4044,
                   4048, 4054, 4055, 4062, 4069, 4071, 4078, 1712899587});
}

INSTANTIATE_TEST_SUITE_P(Types, FailedTransfers, ::testing::ValuesIn(failingRows()),
                         [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

}  // namespace

// A call during which the camera's control transfers failed answers an
// error and holds nothing: the same value sent again once the camera answers
// reaches it, and the frames carry it. The simulated camera fails every
// control transfer during one call (a setter, a start, a live read, an init);
// the exposure is judged by the camera's record of the frame a picture
// shows, the gain by the camera's registers against those a plain set of
// the same gain leaves.
#include <cmath>
#include <string>

#include "sim/usb2/Usb2Camera.h"
#include "sim/usb3/Usb3Camera.h"
#include "sim/usb3/Usb3Wire.h"
#include "tests/alltypes/FailingCamera.h"

namespace {

// The exposure in force, then those set in turn: each phase's value differs
// from the one before, so that only a value the camera took shows.
constexpr double IN_FORCE_US = 80000, SET_US = 100000, STARTED_US = 120000, AFTER_INIT_US = 90000;
constexpr double FAILING_SCALE = 50;

class FailedTransfers : public FailingCamera {
protected:
    void setUp(bool live) {
        ASSERT_NO_FATAL_FAILURE(setUpCorner(live, IN_FORCE_US));
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(expectExposed(live, IN_FORCE_US, "the exposure in force"));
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
        return failedControls();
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

    // The gain sent again leaves the camera's registers as a plain set of it.
    void gainSentAgain(double exposureUs) {
        SCOPED_TRACE("a gain set while the camera fails");
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        const double low = min + std::floor((max - min) / 4), high = min + std::floor((max - min) / 2);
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
    const size_t failedInSet = failedControls();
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

std::vector<TypeRow> failingRows() {
    const uint32_t types[] = {3001, 3002, 3008, 3012, 3014, 3015, 4001, 4007, 4013, 4026, 4028, 4036,
                              4038, 4041, 4043, 4044, 4048, 4054, 4055, 4062, 4069, 4071, 4078, 1712899587};
    std::vector<TypeRow> out;
    for (uint32_t type : types) {
        for (const TypeRow& r : TYPES) {
            if (r.type == type) out.push_back(r);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Types, FailedTransfers, ::testing::ValuesIn(failingRows()),
                         [](const ::testing::TestParamInfo<TypeRow>& info) { return std::string(info.param.name); });

// A single exposure under way while a call's transfers fail: a gain set, or
// the read's own.
class FailedDuringExposure : public FailedTransfers {
protected:
    // The corner exposed `us` on the clock at `scale`.
    void exposeCorner(double us, double scale) {
        ASSERT_NO_FATAL_FAILURE(setUpCorner(false, us));
        platform::clock::setScale(scale);
        const uint32_t begins = exposeSingle();
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
    }
    double singleScale() const { return std::max(row().singleClockScale, row().clockScale); }

    // The exposure's read while the next control transfer of the request
    // fails: its answer (the log holds what came after).
    uint32_t readFailingOnce(int request) {
        device->log().clear();
        device->faults().failControl(request, 1);
        Picture p;
        return readSingle(&p);
    }

    static constexpr double UNDER_WAY_US = 300000;
};

// A gain set whose transfer failed is a change all the same (the camera may
// hold part of it): the read of the exposure under way answers the error and
// delivers nothing, and the next exposure comes.
TEST_P(FailedDuringExposure, AGainSetThatFailedVoidsTheExposureUnderWay) {
    ASSERT_NO_FATAL_FAILURE(exposeCorner(UNDER_WAY_US, singleScale()));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    const double gain = GetZORVEXParam(h, CONTROL_GAIN) == max ? min : max;
    failControls();
    const uint32_t set = SetZORVEXParam(h, CONTROL_GAIN, gain);
    ASSERT_GT(answerAgain(), 0u) << "the set sent nothing";
    ASSERT_EQ(set, ZORVEX_ERROR);
    uint32_t read = 0;
    const bool untouched = readLeavesBuffer(&read);
    EXPECT_EQ(read, ZORVEX_ERROR) << "a frame of the exposure the failed set changed";
    EXPECT_TRUE(untouched) << "the buffer was written";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, UNDER_WAY_US, "the next exposure"));
}

// The read's own attempt fails, on a clock slow enough that a starved host
// does not pass its time limit.
class FailedReadAttempt : public FailedDuringExposure {
protected:
    static constexpr double READ_LIMIT_MS = 10000;
};

// A read one of whose attempts' transfers failed ends there: it answers the
// error at once, not at its time limit after further attempts (whose frame
// may be of settings the camera does not hold), and the next exposure
// comes.
TEST_P(FailedReadAttempt, AReadWhoseAttemptFailedEndsWithTheError) {
    ASSERT_NO_FATAL_FAILURE(
        exposeCorner(UNDER_WAY_US, test::scaleKeeping(READ_LIMIT_MS / 2, test::STARVED_SANITIZED_REAL_MS)));
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, uint32_t(READ_LIMIT_MS)), 0u);
    const double from = platform::clock::nowMs();
    const uint32_t read = readFailingOnce(sim::FaultPlan::kAny);
    const double readMs = platform::clock::nowMs() - from;
    ASSERT_GT(failedControls(), 0u) << "the read asked the camera nothing";
    EXPECT_EQ(read, ZORVEX_ERROR) << "a frame of a read whose attempt failed";
    EXPECT_LT(readMs, UNDER_WAY_US / 1000 + READ_LIMIT_MS) << "the read went on to its time limit";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, UNDER_WAY_US, "the next exposure"));
}

// A long exposure whose sensor switch the camera's exposure thread sends
// (the gate register, a sensor write) during it.
class FailedExposureThreadWrite : public FailedDuringExposure {
protected:
    static constexpr double SWITCHED_US = 4e6;
};

// A write of the exposure's own thread that the camera did not take is the
// read's: the read answers the error and delivers nothing (the frame is not
// exposed as asked), and the next exposure comes.
TEST_P(FailedExposureThreadWrite, TheReadAnswersForTheExposureThread) {
    ASSERT_NO_FATAL_FAILURE(exposeCorner(SWITCHED_US, singleScale()));
    const uint32_t read = readFailingOnce(sim::usb3wire::kSensorWrite);
    ASSERT_GT(failedControls(), 0u) << "the exposure thread sent nothing";
    EXPECT_EQ(read, ZORVEX_ERROR) << "a frame whose exposure thread's write failed";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, SWITCHED_US, "the next exposure"));
}

INSTANTIATE_TEST_SUITE_P(Types, FailedDuringExposure, ::testing::ValuesIn(tableRowsOf({4001, 4010, 4038})),
                         tableRowName);
// The cameras whose single read asks them for their DDR level.
INSTANTIATE_TEST_SUITE_P(Types, FailedReadAttempt, ::testing::ValuesIn(tableRowsOf({4010, 4038})), tableRowName);
INSTANTIATE_TEST_SUITE_P(Threaded, FailedExposureThreadWrite, ::testing::ValuesIn(tableRowsOf({4045})), tableRowName);

}  // namespace

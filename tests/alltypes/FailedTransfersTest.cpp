// A call during which the camera's control transfers failed answers an
// error and holds nothing: the same value sent again once the camera answers
// reaches it, and the frames carry it. The simulated camera fails every
// control transfer during one call (a setter, a start, a live read, an init);
// the exposure is judged by the camera's record of the frame a picture
// shows, the gain by the camera's registers against those a plain set of
// the same gain leaves.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/bus/CyUsbWire.h"
#include "sim/bus/PcieCard.h"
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

// The table's rows of these types, in this order.
std::vector<TypeRow> rowsOf(std::initializer_list<uint32_t> types) {
    std::vector<TypeRow> out;
    for (uint32_t type : types) {
        for (const TypeRow& r : TYPES) {
            if (r.type == type) out.push_back(r);
        }
    }
    return out;
}

std::string rowName(const ::testing::TestParamInfo<TypeRow>& info) { return info.param.name; }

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

INSTANTIATE_TEST_SUITE_P(K96, FailedStartSendsTheGain, ::testing::ValuesIn(rowsOf({4026, 4028})), rowName);

INSTANTIATE_TEST_SUITE_P(Types, FailedTransfers,
                         ::testing::ValuesIn(rowsOf({3001, 3002, 3008, 3012, 3014, 3015, 4001, 4007, 4013, 4026, 4028,
                                                     4036, 4038, 4041, 4043, 4044, 4048, 4054, 4055, 4062, 4069, 4071,
                                                     4078, 1712899587})),
                         rowName);

// A live read whose writes failed leaves the class to send everything it
// stores with the next read, the region among it, while the program's UI
// thread sets that region again: the setter's look at what the camera holds
// and the read's re-send take the record's settings lock alike, so the look
// never sees half a region (the thread sanitizer tells a race between them).
// Rounds of a change the next read sends (the gain) made while the camera
// fails, until a read has tried it, then frames of the region again.
class ResendBesideRegionSets : public FailedTransfers {};

TEST_P(ResendBesideRegionSets, LiveReadResendsTheRegionBesideItsSetterThreaded) {
    ASSERT_NO_FATAL_FAILURE(setUp(true));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    // Log lines would order the threads and hide a race from the sanitizer.
    EnableZORVEXMessage(false);
    uint8_t* buffer = frameBuffer();
    std::atomic<bool> done{false};
    std::atomic<int> delivered{0}, sets{0}, reads{0};
    std::thread ui([&] {
        while (!done) {
            const uint32_t r = SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize);
            EXPECT_TRUE(r == 0 || r == ZORVEX_ERROR) << r;
            ++sets;
            std::this_thread::yield();
        }
    });
    std::thread capture([&] {
        Picture p;
        while (!done) {
            const uint32_t read = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
            ++reads;
            if (read != 0) continue;
            EXPECT_EQ(std::vector<uint32_t>({p.width, p.height}), std::vector<uint32_t>({region.xsize, region.ysize}));
            ++delivered;
        }
    });
    constexpr int ROUNDS = 6;
    int failedRounds = 0;
    for (int round = 0; round < ROUNDS && !HasFailure(); ++round) {
        failControls();
        const uint32_t set = SetZORVEXParam(h, CONTROL_GAIN, round % 2 == 0 ? max : min);
        EXPECT_TRUE(set == 0 || set == ZORVEX_ERROR) << set;
        // A read begun after the change tries to send it, or what the
        // failed set left.
        const int before = reads;
        const bool tried =
            test::waitFor([&] { return reads >= before + 2 && failedControls() > 0; }, test::CAMERA_PATIENCE_MS);
        answerAgain();
        failedRounds += tried ? 1 : 0;
        const int seen = delivered;
        EXPECT_TRUE(test::waitFor([&] { return delivered >= seen + 2; }, test::CAMERA_PATIENCE_MS))
            << "no frames after round " << round;
    }
    done = true;
    ui.join();
    capture.join();
    EXPECT_EQ(failedRounds, ROUNDS) << "rounds in which the camera failed a transfer";
    EXPECT_GT(sets.load(), 0);
    EnableZORVEXMessage(true);
    Region inForce{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &inForce.x, &inForce.y, &inForce.xsize, &inForce.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({inForce.x, inForce.y, inForce.xsize, inForce.ysize}),
              std::vector<uint32_t>({region.x, region.y, region.xsize, region.ysize}));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The K96 family sends what its setters stored at the next read; the USB 2
// cameras on the 1280 x 960 sensor start their stream again behind a
// register shadow the read writes.
INSTANTIATE_TEST_SUITE_P(Types, ResendBesideRegionSets, ::testing::ValuesIn(rowsOf({4026, 3002})), rowName);


// An init whose writes the camera did not take leaves the camera in no
// set-up a program can capture with: both starts are refused until an init
// is taken, also a start that waited for the stream lock while the failing
// init held it; a close and a new open leave that behind.
class FailedInit : public FailedTransfers {
protected:
    void failInit() {
        failControls();
        EXPECT_EQ(InitZORVEX(h), ZORVEX_ERROR) << "the camera took none of the init";
        answerAgain();
    }
    // A camera of a start that did start: an exposure under way, or a stream.
    static bool started(uint32_t result) { return result == 0 || result == ZORVEX_READ_DIRECTLY; }
};

TEST_P(FailedInit, BothStartsAreRefusedUntilAnInitIsTaken) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    ASSERT_NO_FATAL_FAILURE(failInit());
    EXPECT_EQ(exposeSingle(), ZORVEX_ERROR) << "an exposure of a camera whose init failed";
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    EXPECT_EQ(BeginZORVEXLive(h), ZORVEX_ERROR) << "live video of a camera whose init failed";
    platform::clock::setScale(FAILING_SCALE);  // the init's pauses
    ASSERT_EQ(InitZORVEX(h), 0u);
    platform::clock::setScale(row().clockScale);
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    EXPECT_EQ(readLive(&p), 0u);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A program that closes a camera whose init failed and opens it again
// starts a new session: a start without an init is the camera's as after
// any open, not refused.
TEST_P(FailedInit, AnOpenLeavesTheFailedInitBehind) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    ASSERT_NO_FATAL_FAILURE(failInit());
    ASSERT_EQ(CloseZORVEX(h), 0u);
    h = OpenZORVEX(id);
    ASSERT_NE(h, nullptr);
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
    EXPECT_TRUE(started(exposeSingle())) << "a start after a new open refused for the last session's init";
    Picture p;
    EXPECT_EQ(readSingle(&p), 0u);
}

// A start another thread makes while the init holds the stream lock waits
// for it: once the init failed, the start is refused, whatever it saw of
// the camera before it waited. The camera holds the init's first request
// (until its time-out fails it) while the start is made; nothing fails
// after, so a start that went on would start.
TEST_P(FailedInit, AStartQueuedBehindAFailingInitIsRefusedThreaded) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    device->log().clear();
    device->faults().holdControl(sim::FaultPlan::kAny, 1);
    // The held request's time-out lasts about two seconds.
    platform::clock::setScale(5);
    std::atomic<uint32_t> initAnswer{0};
    std::thread init([&] { initAnswer = InitZORVEX(h); });
    const bool held = test::waitFor(
        [&] {
            for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Ioctl)) {
                if (e.code == sim::cywire::kControlTransfer) return true;
            }
            return false;
        },
        test::CAMERA_PATIENCE_MS);
    uint32_t start = 0;
    std::thread starter([&] { start = ExpZORVEXSingleFrame(h); });
    starter.join();
    init.join();
    platform::clock::setScale(row().clockScale);
    ASSERT_TRUE(held) << "the init made no control request";
    EXPECT_EQ(initAnswer.load(), ZORVEX_ERROR) << "an init whose first request the camera never answered";
    EXPECT_EQ(start, ZORVEX_ERROR) << "a start behind a failed init started";
}

INSTANTIATE_TEST_SUITE_P(Types, FailedInit, ::testing::ValuesIn(rowsOf({4001})), rowName);


// The PCIe camera's single exposure runs a thread of its own that switches
// the sensor's dark-current state by control requests beside the calls of
// the program. A request of that thread the camera does not answer waits
// out its time-out after the start answered; its failure is the
// exposure's, none of a call made meanwhile, nor of a later exposure's.
constexpr uint8_t EXPOSURE_THREAD_REQUEST = 0xB9;  // its first, an FPGA register write
// The request's time-out (10 s) lasts about a second of real time.
constexpr double REQUEST_TIMEOUT_SCALE = 10;

class PcieExposureThreaded : public FailedTransfers {
protected:
    // The exposure thread's first request went out and failed: its
    // time-out runs.
    bool threadRequestFailing() const {
        return test::waitFor(
            [&] {
                for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
                    if (e.request == EXPOSURE_THREAD_REQUEST && e.status != 0) return true;
                }
                return false;
            },
            test::CAMERA_PATIENCE_MS);
    }
};

// A set the camera did not take answers an error; once the camera answers,
// the same value sent again answers 0 and reaches the camera, though an
// exposure started meanwhile has a request of its thread failing; a third
// send is held and sends nothing.
TEST_P(PcieExposureThreaded, TheFirstCleanResendAnswersZero) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
    const struct {
        uint32_t control;
        double inForce, set;
    } cases[] = {{CONTROL_GAIN, min, min + std::floor((max - min) / 2)}, {CONTROL_EXPOSETIME, IN_FORCE_US, SET_US}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control);
        ASSERT_EQ(SetZORVEXParam(h, c.control, c.inForce), 0u);
        failControls();
        EXPECT_EQ(SetZORVEXParam(h, c.control, c.set), ZORVEX_ERROR) << "a set the camera did not take";
        ASSERT_GT(answerAgain(), 0u);

        device->log().clear();
        device->faults().failControl(EXPOSURE_THREAD_REQUEST, 1);
        platform::clock::setScale(REQUEST_TIMEOUT_SCALE);
        ASSERT_EQ(exposeSingle(), 0u);
        ASSERT_TRUE(threadRequestFailing());
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, c.control, c.set), 0u) << "the first send once the camera answers";
        EXPECT_GT(controlWrites(), 0u) << "the value did not go to the camera again";
        EXPECT_EQ(failedControls(), 0u);
        device->log().clear();
        EXPECT_EQ(SetZORVEXParam(h, c.control, c.set), 0u);
        EXPECT_EQ(controlWrites(), 0u) << "the value in force went to the camera again";
        Picture p;
        EXPECT_NE(readSingle(&p), 0u) << "a frame of an exposure changed while it ran";
        platform::clock::setScale(row().clockScale);
    }
}

// A start the camera did not take answers an error, but its exposure thread
// still asks the camera: the next start, made while that request waits out
// its time-out, exposes and delivers.
TEST_P(PcieExposureThreaded, TheNextExposureIsNotChargedWithAFailedStartsThread) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    failControls();
    EXPECT_EQ(exposeSingle(), ZORVEX_ERROR) << "the camera took none of the start";
    ASSERT_TRUE(threadRequestFailing());
    answerAgain();
    platform::clock::setScale(REQUEST_TIMEOUT_SCALE);
    EXPECT_EQ(exposeSingle(), 0u) << "the next start";
    platform::clock::setScale(row().clockScale);
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "the next start", true));
}

// An exposure whose thread's request the camera did not answer delivers
// nothing: the sensor's state was not the one asked for.
TEST_P(PcieExposureThreaded, AnExposureAnswersForItsThreadsFailedWrite) {
    ASSERT_NO_FATAL_FAILURE(setUp(false));
    device->log().clear();
    device->faults().failControl(EXPOSURE_THREAD_REQUEST, 1);
    platform::clock::setScale(REQUEST_TIMEOUT_SCALE);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_TRUE(threadRequestFailing());
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR) << "a frame of an exposure whose thread's write failed";
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "the next exposure"));
}

INSTANTIATE_TEST_SUITE_P(Types, PcieExposureThreaded, ::testing::ValuesIn(rowsOf({1712899587})), rowName);


// The PCIe camera's first single exposure after an open sends the card's
// register-1 sequence before it programs the camera. A start whose packets
// the card did not take answers an error and exposes nothing; the next
// start sends the sequence again, whole, and exposes. The failed start's
// exposure thread meanwhile waits for the reply to a request of its own:
// the sequence goes between two exchanges, never inside one (a vendor
// request's exchange ends with register 14 set to 0 after its reply).
class PcieRegisterPacketsThreaded : public PcieExposureThreaded {
protected:
    static constexpr int CONTROL_CHANNEL = 2;  // the camera on the card's first pair
    // (index, value) of the register-1 packets the camera took, in order.
    std::vector<std::pair<uint8_t, uint8_t>> register1Taken() const {
        const auto card = std::dynamic_pointer_cast<sim::PcieCard>(device);
        return card != nullptr && card->camera(0) != nullptr ? card->camera(0)->register1Writes()
                                                              : std::vector<std::pair<uint8_t, uint8_t>>{};
    }
    // Packets of registers 10-13 taken after the first `before`: only the
    // sequence writes them (an exchange frames itself with register 14, and
    // the failed start's exposure thread may be in one meanwhile).
    size_t sequencePacketsAfter(size_t before) const {
        const std::vector<std::pair<uint8_t, uint8_t>> taken = register1Taken();
        return static_cast<size_t>(std::count_if(taken.begin() + static_cast<long>(std::min(before, taken.size())),
                                                 taken.end(), [](const auto& w) { return w.first < 14; }));
    }
    // Register-1 packets the card took between a vendor request's packet and
    // the write that ends its exchange, since the log was cleared.
    size_t packetsInsideExchanges() const {
        size_t inside = 0;
        bool open = false;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            if (e.endpoint != CONTROL_CHANNEL || e.status != 0 || e.data.size() < 20) continue;
            const auto word = [&](size_t at) {
                return uint32_t{e.data[at]} | uint32_t{e.data[at + 1]} << 8 | uint32_t{e.data[at + 2]} << 16 |
                       uint32_t{e.data[at + 3]} << 24;
            };
            if (word(4) == 7 && word(8) == 0x00007771) {
                open = true;
            } else if (word(0) == 4 && word(4) == 3 && word(8) == 0x66666665) {
                if (open && e.data[24] == 14 && e.data[25] == 0) {
                    open = false;
                } else if (open) {
                    ++inside;
                }
            }
        }
        return inside;
    }
};

TEST_P(PcieRegisterPacketsThreaded, AStartWhosePacketsFailedIsSentAgainWhole) {
    const std::vector<std::pair<uint8_t, uint8_t>> sequence = {{10, 1}, {10, 0}, {11, 0}, {11, 1}, {12, 1},
                                                               {12, 0}, {13, 0}, {14, 2}, {14, 0}};
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(enterMode(ZORVEX_STREAM_SINGLE));
    region = corner(false);
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits(), 1, region));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, IN_FORCE_US), 0u);

    const size_t before = register1Taken().size();
    device->log().clear();
    device->faults().failSend(CONTROL_CHANNEL, 1);
    device->faults().failControl(EXPOSURE_THREAD_REQUEST, 1);
    platform::clock::setScale(REQUEST_TIMEOUT_SCALE);
    EXPECT_EQ(exposeSingle(), ZORVEX_ERROR) << "a start whose register packets the card did not take";
    EXPECT_EQ(sequencePacketsAfter(before), 0u) << "the start's later register packets went out after one failed";
    Picture p;
    EXPECT_NE(readSingle(&p), 0u) << "a frame of a start the card did not take";
    ASSERT_TRUE(threadRequestFailing());

    EXPECT_EQ(exposeSingle(), 0u) << "the next start";
    platform::clock::setScale(row().clockScale);
    ASSERT_NO_FATAL_FAILURE(expectExposed(false, IN_FORCE_US, "the next start", true));
    const std::vector<std::pair<uint8_t, uint8_t>> taken = register1Taken();
    const auto since = taken.begin() + static_cast<long>(std::min(before, taken.size()));
    EXPECT_NE(std::search(since, taken.end(), sequence.begin(), sequence.end()), taken.end())
        << "the next start sent no whole register-1 sequence";
    EXPECT_EQ(packetsInsideExchanges(), 0u) << "register-1 packets inside a vendor request's exchange";
}

INSTANTIATE_TEST_SUITE_P(Types, PcieRegisterPacketsThreaded, ::testing::ValuesIn(rowsOf({1712899587})), rowName);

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

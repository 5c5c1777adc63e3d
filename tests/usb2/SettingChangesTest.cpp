// A frame delivered after a setting changed is one of the new settings, on
// every model, single or live: it began after the change, no setting reached
// the camera while it was exposed (the simulated camera numbers its frames as
// they begin and records the first after each start), and after a new
// exposure time it lasted that time.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/StallWatch.h"
#include "tests/support/Wait.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

// Frames of 1 ms; the picture a small region, which one transfer carries.
constexpr double SHORT_US = 1000;
constexpr Region CHANGE_REGION{16, 8, 64, 48};

class Usb2ChangeFixture : public Usb2Fixture, public testing::WithParamInterface<ModelOrigin> {
protected:
    // A camera of the row, fresh, initialised in the mode: 1 ms frames of
    // the small region at bin 1.
    void reopenAt(uint8_t mode, double scale) {
        if (h != nullptr) {
            TearDown();
            SetUp();
        }
        region = CHANGE_REGION;
        bin = 1;
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type));
        platform::clock::setScale(scale);
        ASSERT_EQ(SetZORVEXStreamMode(h, mode), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
    }

    // The next frame of the mode: a single exposure read, or a live frame.
    void nextFrame(uint8_t mode, Picture* p) {
        if (mode == ZORVEX_STREAM_SINGLE) {
            ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
            ASSERT_EQ(readSingle(p), 0u);
        } else {
            ASSERT_EQ(readLive(p), 0u);
        }
    }

    // The picture's frame began after the camera had begun `begunBefore`
    // frames, under the settings in force; the stream is stopped first, so
    // that no later start makes the camera forget it. Answers what the
    // camera recorded of the frame.
    sim::Usb2Camera::FrameRecord expectPictureBegan(uint8_t mode, const Picture& p, uint32_t begunBefore) {
        const uint32_t stopped =
            mode == ZORVEX_STREAM_SINGLE ? CancelZORVEXExposingAndReadout(h) : StopZORVEXLive(h);
        EXPECT_EQ(stopped, 0u);
        const int64_t n = anyFrameShown(p, bin, GetParam().originX + region.x * bin, GetParam().originY + region.y * bin);
        return expectExposedUnderTheSettings(n, begunBefore);
    }

    // The picture is a frame of the new exposure time: exposed under it,
    // lasting it less a row's rounding, and the first the camera began after
    // the change reached it, so that the read waited one exposure.
    void expectNewExposure(uint8_t mode, const Picture& p, uint32_t begunBefore, double exposureMs) {
        const sim::Usb2Camera::FrameRecord record = expectPictureBegan(mode, p, begunBefore);
        EXPECT_GE(record.lengthMs, 0.99 * exposureMs);
        EXPECT_EQ(record.afterStart, 1u);
    }

    // A running stream: a frame of the mode is taken.
    void runStream(uint8_t mode) {
        if (mode == ZORVEX_STREAM_LIVE) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        }
        Picture p;
        ASSERT_NO_FATAL_FAILURE(nextFrame(mode, &p));
    }

    // A change the camera takes; false when it offers none of the kind.
    bool setOther(uint32_t control) {
        double value = 0;
        if (!otherEnd(control, &value)) return false;
        EXPECT_EQ(SetZORVEXParam(h, control, value), 0u) << "control " << control << " = " << value;
        return true;
    }

    struct Change {
        const char* name;
        std::function<bool()> apply;
    };

    std::vector<Change> changes() {
        return {
            {"exposure",
             [this] {
                 const double now = GetZORVEXParam(h, CONTROL_EXPOSETIME);
                 EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, now == SHORT_US ? 2 * SHORT_US : SHORT_US), 0u);
                 return true;
             }},
            {"gain", [this] { return setOther(CONTROL_GAIN); }},
            {"offset", [this] { return setOther(CONTROL_OFFSET); }},
            {"red balance", [this] { return setOther(CONTROL_WBRED); }},
            {"speed", [this] { return setOther(CONTROL_SPEED); }},
            {"traffic", [this] { return setOther(CONTROL_USBTRAFFIC); }},
            {"depth",
             [this] {
                 if (!offered(CAM_BITS16)) return false;
                 EXPECT_EQ(SetZORVEXBitsMode(h, GetZORVEXParam(h, CONTROL_BITSMODE) == 8 ? 16 : 8), 0u);
                 return true;
             }},
            {"bin",
             [this] {
                 const uint32_t next = bin == 1 ? 2 : 1;
                 EXPECT_EQ(SetZORVEXBinMode(h, next, next), 0u);
                 region = {region.x * bin / next, region.y * bin / next, region.xsize * bin / next,
                           region.ysize * bin / next};
                 bin = next;
                 return true;
             }},
            {"region",
             [this] {
                 region.y += 4;
                 EXPECT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
                 return true;
             }},
        };
    }

    Region region = CHANGE_REGION;  // in pixels of the bin in force
    uint32_t bin = 1;
};

// Rows named by the model; one model stands for the threaded path.
std::string oneRowThreaded(const testing::TestParamInfo<ModelOrigin>& info) {
    return std::to_string(info.param.type) + (info.param.type == 3002 ? "Threaded" : "");
}

class Usb2NewExposure : public Usb2ChangeFixture {};

// 1 ms frames, then 5 s: the next single frame and the next live frame are
// 5 s frames that began after the change, each the first the camera began
// under it (whole frames too: the 1280 x 960 cameras read their whole sensor
// for single frames, more than one transfer). A change while a single
// exposure runs voids it: its read fails, and the next exposure is of 5 s.
TEST_P(Usb2NewExposure, LongerExposureReachesTheNextFrame) {
    constexpr double LONG_US = 5e6;
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        SCOPED_TRACE(mode == ZORVEX_STREAM_SINGLE ? "single" : "live");
        ASSERT_NO_FATAL_FAILURE(reopenAt(mode, 100));
        ASSERT_NO_FATAL_FAILURE(runStream(mode));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_US), 0u);
        uint32_t changed = usb2cam->framesMade();
        Picture p;
        ASSERT_NO_FATAL_FAILURE(nextFrame(mode, &p));
        ASSERT_NO_FATAL_FAILURE(expectNewExposure(mode, p, changed, LONG_US / 1000));
        if (mode == ZORVEX_STREAM_SINGLE) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
            ASSERT_NO_FATAL_FAILURE(runStream(mode));
            ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, LONG_US), 0u);
            changed = usb2cam->framesMade();
            EXPECT_EQ(readSingle(&p), ZORVEX_ERROR) << "a " << p.width << " x " << p.height << " frame delivered";
            ASSERT_NO_FATAL_FAILURE(nextFrame(mode, &p));
            ASSERT_NO_FATAL_FAILURE(expectNewExposure(mode, p, changed, LONG_US / 1000));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2NewExposure, testing::ValuesIn(USB2_MODELS),
                         [](const testing::TestParamInfo<ModelOrigin>& info) {
                             return std::to_string(info.param.type);
                         });

class Usb2VoidKeepsTheStream : public Usb2ChangeFixture {};

// A change that voids a single exposure leaves the stream running: the
// next exposure starts the camera's output again under the change, and
// sends none of a new stream's programming (no speed or transfer-bits
// request), which a setter beside a capture loop would wait for.
TEST_P(Usb2VoidKeepsTheStream, NextExposureOnlyRestartsTheOutput) {
    ASSERT_NO_FATAL_FAILURE(reopenAt(ZORVEX_STREAM_SINGLE, 20));
    ASSERT_NO_FATAL_FAILURE(runStream(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 2 * SHORT_US), 0u);
    const uint32_t changed = usb2cam->framesMade();
    Picture p;
    ASSERT_EQ(readSingle(&p), ZORVEX_ERROR) << "a " << p.width << " x " << p.height << " frame delivered";
    device->log().clear();
    ASSERT_NO_FATAL_FAILURE(nextFrame(ZORVEX_STREAM_SINGLE, &p));
    for (uint8_t request : {0xC8, 0xC9, 0xCD}) {
        EXPECT_TRUE(controls(request).empty()) << "request " << std::hex << int(request) << " sent again";
    }
    ASSERT_NO_FATAL_FAILURE(expectPictureBegan(ZORVEX_STREAM_SINGLE, p, changed));
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2VoidKeepsTheStream, testing::ValuesIn(USB2_MODELS),
                         [](const testing::TestParamInfo<ModelOrigin>& info) {
                             return std::to_string(info.param.type);
                         });

class Usb2EveryChange : public Usb2ChangeFixture {};

// Each change the camera takes, made while the stream runs, reaches the
// next frame: it began after the change.
TEST_P(Usb2EveryChange, NextFrameBeganAfterTheChange) {
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        ASSERT_NO_FATAL_FAILURE(reopenAt(mode, 20));
        for (const Change& c : changes()) {
            SCOPED_TRACE(testing::Message() << (mode == ZORVEX_STREAM_SINGLE ? "single, " : "live, ") << c.name);
            ASSERT_NO_FATAL_FAILURE(runStream(mode));
            if (!c.apply()) {
                if (mode == ZORVEX_STREAM_LIVE) {
                    ASSERT_EQ(StopZORVEXLive(h), 0u);
                }
                continue;
            }
            const uint32_t changed = usb2cam->framesMade();
            Picture p;
            ASSERT_NO_FATAL_FAILURE(nextFrame(mode, &p));
            ASSERT_NO_FATAL_FAILURE(expectPictureBegan(mode, p, changed));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2EveryChange, testing::ValuesIn(USB2_MODELS), oneRowThreaded);

// A change while a single read waits for its exposure, between the read's
// looks at the camera, ends the read before the camera is asked for the
// frame again: the voided read answers within moments of the change, not
// once the camera has followed it (a restart of its stream, 600 ms of
// pauses). Judged on the library's clock, with the longest pause the host
// made meanwhile added; the clock runs slowly meanwhile, so that the bound
// leaves a busy host's threads room to take their turns. Every run is
// judged: a host that starved the test until the exposure's frame had come
// may have let the read take it, which is sound only for a frame the camera
// ended before the change was answered (its record); such a run voided
// nothing, and the next run changes the control back.
constexpr double VOID_CLOCK_SCALE = 0.25;
constexpr double VOID_EXPOSURE_US = 2e6;
constexpr DWORD VOID_AFTER_MS = 100;
constexpr double VOID_ANSWER_MS = 100;
constexpr int VOID_RUNS = 3;

class Usb2VoidedRead : public Usb2ChangeFixture {
protected:
    struct VoidRun {
        uint32_t read = ZORVEX_ERROR;
        double answeredMs = 0, readMs = 0, stallMs = 0;
        Picture picture;
    };

    // An exposure, its read waiting in another thread, and the change made
    // beside it.
    void runBesideTheRead(uint32_t control, VoidRun* run) {
        double value = 0;
        ASSERT_TRUE(otherEnd(control, &value));
        ASSERT_EQ(exposeSingle(), ZORVEX_READ_DIRECTLY);
        platform::clock::setScale(VOID_CLOCK_SCALE);
        std::atomic<uint32_t> read{ZORVEX_ERROR};
        std::atomic<double> readMs{0};
        std::thread capture([&] {
            read = readSingle(&run->picture);
            readMs = platform::clock::nowMs();
        });
        const bool waiting =
            test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
        Sleep(VOID_AFTER_MS);
        uint32_t changed = ZORVEX_ERROR;
        {
            const test::StallWatch stalls;
            changed = SetZORVEXParam(h, control, value);
            run->answeredMs = platform::clock::nowMs();
            capture.join();
            run->stallMs = stalls.longestMs();
        }
        platform::clock::setScale(1);
        run->read = read;
        run->readMs = readMs;
        ASSERT_TRUE(waiting) << "the read never began";
        ASSERT_EQ(changed, 0u);
    }

    // A frame the read delivered: one the camera ended before the change
    // was answered. Answers whether it was.
    bool expectFrameBeforeTheChange(const VoidRun& run) {
        const int64_t n = anyFrameShown(run.picture, bin, GetParam().originX + region.x * bin,
                                        GetParam().originY + region.y * bin);
        sim::Usb2Camera::FrameRecord frame;
        EXPECT_GE(n, 0) << "the picture is no frame of the camera";
        if (n < 0) return false;
        EXPECT_TRUE(usb2cam->frameRecord(static_cast<uint32_t>(n), &frame)) << "frame " << n << " not recorded";
        EXPECT_LE(frame.startMs + frame.lengthMs, run.answeredMs)
            << "frame " << n << ", ended after the change, was delivered";
        return frame.startMs + frame.lengthMs <= run.answeredMs;
    }
};

TEST_P(Usb2VoidedRead, AnswersAtOnceAfterTheChange) {
    ASSERT_NO_FATAL_FAILURE(reopenAt(ZORVEX_STREAM_SINGLE, 1));
    ASSERT_NO_FATAL_FAILURE(runStream(ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, VOID_EXPOSURE_US), 0u);
    double value = 0;
    const uint32_t control = otherEnd(CONTROL_GAIN, &value) ? CONTROL_GAIN : CONTROL_OFFSET;
    ASSERT_TRUE(otherEnd(control, &value)) << "no frame control to change";
    for (int i = 0; i < VOID_RUNS; ++i) {
        SCOPED_TRACE(testing::Message() << "run " << i);
        VoidRun run;
        ASSERT_NO_FATAL_FAILURE(runBesideTheRead(control, &run));
        if (run.read == 0) {
            if (!expectFrameBeforeTheChange(run)) return;
            continue;  // the frame came first: nothing was voided
        }
        EXPECT_EQ(run.read, ZORVEX_ERROR);
        EXPECT_LT(run.readMs - run.answeredMs, VOID_ANSWER_MS + run.stallMs) << "the voided read answered late";
        return;
    }
    ADD_FAILURE() << "the host held every run back until the exposure's frame had come: no change voided a read";
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2VoidedRead, testing::ValuesIn(USB2_MODELS), oneRowThreaded);


// The exposure set first, as the header orders the settings, stays the
// frames' exposure through each setter that re-times the sensor's lines
// after it (region, bin, depth, speed, USB traffic) while the stream runs,
// single or live: the next frame lasts it, by the camera's own record of
// the frame, and the reading still says it.
class Usb2ExposureThroughRetiming : public Usb2ChangeFixture {
protected:
    static constexpr double EXPOSURE_US = 100000;

    std::vector<Change> retimings() {
        std::vector<Change> out = {{"region from the whole image", [this] {
                                        region = CHANGE_REGION;
                                        EXPECT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize,
                                                                      region.ysize),
                                                  0u);
                                        return true;
                                    }}};
        for (const Change& c : changes()) {
            const std::string name = c.name;
            if (name == "speed" || name == "traffic" || name == "depth" || name == "bin" || name == "region") {
                out.push_back(c);
            }
        }
        return out;
    }

    void wholeImage() {
        double chipw = 0, chiph = 0, pixelw = 0, pixelh = 0;
        uint32_t w = 0, hgt = 0, bpp = 0;
        ASSERT_EQ(GetZORVEXChipInfo(h, &chipw, &chiph, &w, &hgt, &pixelw, &pixelh, &bpp), 0u);
        region = {0, 0, w, hgt};
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, w, hgt), 0u);
    }
};

TEST_P(Usb2ExposureThroughRetiming, NextFrameLastsTheExposureSet) {
    for (uint8_t mode : {ZORVEX_STREAM_SINGLE, ZORVEX_STREAM_LIVE}) {
        for (const Change& c : retimings()) {
            SCOPED_TRACE(testing::Message() << (mode == ZORVEX_STREAM_SINGLE ? "single, " : "live, ") << c.name);
            ASSERT_NO_FATAL_FAILURE(reopenAt(mode, 20));
            if (std::string(c.name) == "region from the whole image") {
                ASSERT_NO_FATAL_FAILURE(wholeImage());
            }
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US), 0u);
            ASSERT_NO_FATAL_FAILURE(runStream(mode));
            if (!c.apply()) continue;
            EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), EXPOSURE_US);
            const uint32_t changed = usb2cam->framesMade();
            Picture p;
            ASSERT_NO_FATAL_FAILURE(nextFrame(mode, &p));
            EXPECT_EQ(mode == ZORVEX_STREAM_SINGLE ? CancelZORVEXExposingAndReadout(h) : StopZORVEXLive(h), 0u);
            const int64_t n =
                anyFrameShown(p, bin, GetParam().originX + region.x * bin, GetParam().originY + region.y * bin);
            ASSERT_GE(n, int64_t(changed)) << "no frame begun after the change";
            sim::FrameTime t;
            ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
            // A row's rounding at the longest line the traffic gives.
            EXPECT_NEAR(t.lengthMs, EXPOSURE_US / 1000, 3) << "frame " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2ExposureThroughRetiming, testing::ValuesIn(USB2_MODELS),
                         [](const testing::TestParamInfo<ModelOrigin>& info) {
                             return std::to_string(info.param.type) + (info.param.type == 3012 ? "Threaded" : "");
                         });

}  // namespace

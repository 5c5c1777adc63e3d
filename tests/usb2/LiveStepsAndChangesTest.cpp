// Live video on one model of each sensor timing. The library's own automatic
// exposure and gain steps reach the camera while its frames keep coming:
// no start request follows the first frame, and the frames delivered count
// on from that start in the camera's record. A change the program makes
// while another thread polls live frames reaches that thread's next frame:
// it began after the setter was called, by the camera's record of the frame
// whose number its pixels carry.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera/FrameTimes.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;
using test::CAMERA_PATIENCE_MS;
using test::waitFor;

constexpr uint8_t START_REQUEST = 0xB3;
constexpr Region LIVE_REGION{16, 8, 64, 48};
// Exposures on the real clock: the 256 frames after which an 8-bit picture
// repeats last seconds, far longer than a loaded host keeps the test from
// reading the frames the library holds, so that a picture names its frame.
constexpr double STEPS_FROM_US = 100000;
constexpr double CHANGE_US = 30000, OTHER_CHANGE_US = 40000;

std::vector<ModelOrigin> oneOfEachTiming() {
    std::vector<ModelOrigin> out;
    for (const ModelOrigin& m : USB2_MODELS) {
        if (m.type == 3001 || m.type == 3002 || m.type == 3008 || m.type == 3012 || m.type == 3014) out.push_back(m);
    }
    return out;
}

std::string typeName(const testing::TestParamInfo<ModelOrigin>& info) { return std::to_string(info.param.type); }

class Usb2LiveFixture : public Usb2Fixture, public testing::WithParamInterface<ModelOrigin> {
protected:
    // Initialised in live mode: 8-bit frames of LIVE_REGION at the exposure.
    void openLive(double exposureUs) {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(GetParam().type));
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(InitZORVEX(h), 0u);
        ASSERT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 8.0);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, region.x, region.y, region.xsize, region.ysize), 0u);
    }

    // The camera's frame the picture of the region in force is; -1 when
    // none is, or the picture has another size.
    int64_t frameOfPicture(const Picture& p) const {
        if (p.width != region.xsize || p.height != region.ysize || p.bpp != 8) return -1;
        return frameShown(p, Samples::Eight, 1, GetParam().originX + region.x, GetParam().originY + region.y);
    }

    // What the camera recorded of frame n since its last start request.
    sim::Usb2Camera::FrameRecord recordOf(int64_t n) const {
        sim::Usb2Camera::FrameRecord record;
        EXPECT_GE(n, 0) << "the picture is no frame of the camera";
        if (n >= 0) {
            EXPECT_TRUE(usb2cam->frameRecord(uint32_t(n), &record))
                << "frame " << n << " is not among the frames since the camera's last start";
        }
        return record;
    }

    Region region = LIVE_REGION;
};

struct StepRow {
    const char* name;
    double mode;       // CONTROL_AECAGC: 1 steps the exposure, 2 the gain
    uint32_t stepped;  // the control the steps set
};

class Usb2OwnSteps : public Usb2LiveFixture {};

// The pattern's mean level is below the step's target, so each frame's
// step raises the control. Frames are read until one began after a step
// reached the camera (its settings count rose since the first frame; those
// the camera and the reader held began before), and the camera never
// started its output again meanwhile.
TEST_P(Usb2OwnSteps, AutomaticStepsKeepTheFramesComing) {
    // Far more than the frames the camera and the reader hold.
    constexpr int MOST_FRAMES = 32;
    const StepRow rows[] = {{"exposure", 1, CONTROL_EXPOSETIME}, {"gain", 2, CONTROL_GAIN}};
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (h != nullptr) {
            TearDown();
            SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(openLive(STEPS_FROM_US));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_AECAGC, row.mode), 0u);
        const double before = GetZORVEXParam(h, row.stepped);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        const size_t starts = controls(START_REQUEST).size();
        const int64_t first = frameOfPicture(p);
        const sim::Usb2Camera::FrameRecord firstRecord = recordOf(first);
        int64_t last = first;
        sim::Usb2Camera::FrameRecord lastRecord = firstRecord;
        for (int i = 1; i < MOST_FRAMES && lastRecord.settingsBefore == firstRecord.settingsBefore; ++i) {
            ASSERT_EQ(readLive(&p), 0u) << "frame " << i;
            last = frameOfPicture(p);
            lastRecord = recordOf(last);
        }
        EXPECT_EQ(controls(START_REQUEST).size(), starts) << "the camera was asked to start again";
        EXPECT_EQ(int64_t(lastRecord.afterStart) - int64_t(firstRecord.afterStart), last - first)
            << "frames " << first << " and " << last << " came from different starts";
        EXPECT_GT(GetZORVEXParam(h, row.stepped), before) << "no step ran";
        EXPECT_GT(lastRecord.settingsBefore, firstRecord.settingsBefore) << "no step reached the camera";
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2OwnSteps, testing::ValuesIn(oneOfEachTiming()), typeName);

class Usb2ChangeWhilePolled : public Usb2LiveFixture {
protected:
    struct Change {
        const char* name;
        // Answers the setter's result; `moved`: the region it set, where it
        // set one. Not called where the camera offers no such change.
        std::function<uint32_t(Region* moved)> apply;
        uint32_t control;  // offered where it applies (0: always)
    };

    std::vector<Change> changes() {
        const auto toOtherEnd = [this](uint32_t control) {
            return [this, control](Region*) {
                double value = 0;
                return otherEnd(control, &value) ? SetZORVEXParam(h, control, value) : ZORVEX_ERROR;
            };
        };
        // A value set again as it is in force is no change (the all-types
        // table reads the frames in flight after one).
        return {
            {"gain", toOtherEnd(CONTROL_GAIN), 0},
            {"exposure",
             [this](Region*) {
                 const double now = GetZORVEXParam(h, CONTROL_EXPOSETIME);
                 return SetZORVEXParam(h, CONTROL_EXPOSETIME, now == CHANGE_US ? OTHER_CHANGE_US : CHANGE_US);
             },
             0},
            {"offset", toOtherEnd(CONTROL_OFFSET), CONTROL_OFFSET},
            {"red balance", toOtherEnd(CONTROL_WBRED), CONTROL_WBRED},
            {"speed", toOtherEnd(CONTROL_SPEED), CONTROL_SPEED},
            {"traffic", toOtherEnd(CONTROL_USBTRAFFIC), 0},
            {"region",
             [this](Region* moved) {
                 moved->y += 4;
                 return SetZORVEXResolution(h, moved->x, moved->y, moved->xsize, moved->ysize);
             },
             0},
        };
    }
};

// Thread B reads the clock, makes a change and notes that it was answered;
// thread A polls live frames all along, and the first frame a poll begun
// after that note delivers began its exposure after B's call, in the region
// B set. B makes the next change once A has checked that frame.
TEST_P(Usb2ChangeWhilePolled, NextFrameOfThePollingThreadBeganAfterTheCall) {
    ASSERT_NO_FATAL_FAILURE(openLive(CHANGE_US));
    std::vector<Change> all = changes();
    std::vector<Change> made;
    for (const Change& c : all) {
        if (c.control == 0 || offered(c.control)) made.push_back(c);
    }
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);

    const int count = static_cast<int>(made.size());
    const Region started = region;
    std::vector<double> calledMs(made.size());
    std::vector<Region> regions(made.size(), started);
    std::atomic<int> answered{-1}, checked{-1};
    std::atomic<bool> failed{false};
    std::thread b([&] {
        for (int k = 0; k < count && !failed; ++k) {
            Region moved = k > 0 ? regions[k - 1] : started;
            calledMs[k] = platform::clock::nowMs();
            const uint32_t result = made[k].apply(&moved);
            regions[k] = moved;
            if (result != 0) {
                ADD_FAILURE() << made[k].name << ": answered " << result;
                failed = true;
            }
            answered = k;
            if (!waitFor([&] { return failed || checked >= k; }, CAMERA_PATIENCE_MS)) failed = true;
        }
    });
    uint8_t* buffer = frameBuffer();
    const bool done = waitFor(
        [&] {
            if (failed) return true;
            const int before = answered;
            const uint32_t result = GetZORVEXLiveFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
            // Only the first frame of a poll begun after the latest answer is checked.
            if (result != 0 || before <= checked) return false;
            keepPicture(&p, result);
            SCOPED_TRACE(made[before].name);
            region = regions[before];
            const int64_t n = frameOfPicture(p);
            sim::FrameTime t;
            if (n < 0) {
                ADD_FAILURE() << "a " << p.width << " x " << p.height << " picture that is no frame of the region";
            } else if (!sim::frameTime(uint32_t(n), &t)) {
                ADD_FAILURE() << "the camera sent no frame " << n;
            } else {
                EXPECT_GE(t.startMs, calledMs[before])
                    << "frame " << n << " began " << calledMs[before] - t.startMs << " ms before the call";
            }
            checked = before;
            return before == count - 1;
        },
        CAMERA_PATIENCE_MS);
    failed = failed || !done;
    b.join();
    EXPECT_TRUE(done) << "changes checked: " << checked + 1 << " of " << count;
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2ChangeWhilePolled, testing::ValuesIn(oneOfEachTiming()),
                         [](const testing::TestParamInfo<ModelOrigin>& info) { return typeName(info) + "Threaded"; });

}  // namespace

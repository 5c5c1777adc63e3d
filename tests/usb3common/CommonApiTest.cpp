// The generic USB3 camera through the exported calls alone: the scan finds
// it by its product id, the factory builds its class, and it is opened, set
// up and read the way a capture program does it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/usb3/ZRVG3COMMON.h"
#include "tests/support/CameraApiFixture.h"
#include "tests/usb3common/CommonFrames.h"
#include "zorvex_sim.h"

namespace {

using namespace commontest;

constexpr uint32_t TYPE = 4046;
// The raw frame the frame tests ask for: wide and tall enough for the text.
constexpr uint32_t RAW_WIDTH = 256, RAW_HEIGHT = 128;

class CommonApiThreadedLargeSensor : public test::CameraApiFixture {
protected:
    // Opens and initialises the generic camera; the request log holds what
    // the init sent.
    void openAndInit() {
        ASSERT_NO_FATAL_FAILURE(plugAndOpen(TYPE, "0c"));
        device->log().clear();
        ASSERT_EQ(InitZORVEX(h), 0u);
    }

    // Control requests from the host to the camera since the log was cleared.
    std::vector<sim::LogEntry> requestsSent() const {
        std::vector<sim::LogEntry> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if ((e.requestType & 0x80) == 0) out.push_back(e);
        }
        return out;
    }

    Picture picture;
};

TEST_F(CommonApiThreadedLargeSensor, ScanFindsTheGenericCamera) {
    ASSERT_NO_FATAL_FAILURE(plugAndScan(TYPE, "0c"));
    EXPECT_EQ(std::string(id), "ZRVDevelopDev-c000000000000000");
    ZRVBASE* camera = cydev[0].qcam.load();
    ASSERT_NE(dynamic_cast<ZRVG3COMMON*>(camera), nullptr);
    EXPECT_EQ(camera->camtype, 4046);
    // The placeholder 9000 x 7000 sizes the frame queue.
    EXPECT_EQ(cydev[0].imagequeuelength.load(), (9000u + 100) * (7000 + 100) * 4);
    // The product id alone names the type: no model query (0xCA at index 8).
    const std::vector<sim::LogEntry> asked = controls(0xCA);
    ASSERT_FALSE(asked.empty()) << "the serial is asked for";
    for (const sim::LogEntry& e : asked) EXPECT_NE(e.index, 8) << sim::describe(e);
}

// The init and every setter only store: the camera receives no request.
TEST_F(CommonApiThreadedLargeSensor, InitAndSettersSendNothing) {
    ASSERT_NO_FATAL_FAILURE(openAndInit());
    EXPECT_TRUE(requestsSent().empty()) << "no sensor or FPGA write at the init";

    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 50.0);
    for (uint32_t wb : {CONTROL_WBRED, CONTROL_WBGREEN, CONTROL_WBBLUE}) EXPECT_EQ(GetZORVEXParam(h, wb), 2000.0);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 100), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5e6), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 5e6);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 40), 0u);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 1), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), 4u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), ZORVEX_ERROR);

    // 12 bits is no depth of the camera's: refused, the depth kept; a depth
    // change applies the last region again.
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 640, 480), 0u);
    EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 16.0);
    log.clear();
    EXPECT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 8.0);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COMMON|SetChipResolution|SetChipResolution x=0 y=0 xsize=640 ysize=480"));

    // A region one pixel past the sensor is refused and changes nothing.
    EXPECT_NE(SetZORVEXResolution(h, 1, 0, 9000, 7000), 0u);
    EXPECT_EQ(cydev[0].qcam.load()->chipoutputsizex, 640u);
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 9000, 7000), 0u);

    EXPECT_TRUE(requestsSent().empty()) << "the setters only store";
}

struct Mode {
    uint32_t bits, bin;
};

// Live frames of a small region in each depth and binning, then a single
// frame: pixel by pixel outside the frame number's text, and the text of
// the frame's own number near (50, 82) in unbinned frames.
TEST_F(CommonApiThreadedLargeSensor, LiveFramesCarryTheirNumberThenASingleFrame) {
    ASSERT_NO_FATAL_FAILURE(openAndInit());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    for (const Mode& mode : {Mode{8, 1}, Mode{16, 1}, Mode{8, 2}, Mode{16, 2}}) {
        SCOPED_TRACE(testing::Message() << mode.bits << " bits, bin " << mode.bin);
        ASSERT_EQ(SetZORVEXBitsMode(h, mode.bits), 0u);
        ASSERT_EQ(SetZORVEXBinMode(h, mode.bin, mode.bin), 0u);
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, RAW_WIDTH / mode.bin, RAW_HEIGHT / mode.bin), 0u);
        ASSERT_EQ(ZSIM_SetGenericCameraFrame(RAW_WIDTH, RAW_HEIGHT, mode.bits), 0);
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        ASSERT_EQ(readLive(&picture), 0u);
        ASSERT_EQ(picture.width, RAW_WIDTH / mode.bin);
        ASSERT_EQ(picture.height, RAW_HEIGHT / mode.bin);
        ASSERT_EQ(picture.bpp, mode.bits);
        ASSERT_EQ(picture.channels, 1u);
        const int64_t number = frameNumberOf(picture, mode.bits, mode.bin, simcam->framesMade());
        ASSERT_GE(number, 0) << "no frame made matches the picture";
        if (mode.bin == 1) {
            const int64_t counter = counterShown(picture, mode.bits, simcam->framesMade());
            ASSERT_GE(counter, 0) << "the picture is not the frame its first bytes number";
            expectTextOf(picture, uint32_t(counter), mode.bits);
        }
        ASSERT_EQ(StopZORVEXLive(h), 0u);
    }
    EXPECT_TRUE(requestsSent().empty()) << "the camera streams on its own";

    // A single frame takes the shared path: the number, but no text.
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(SetZORVEXBinMode(h, 1, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, RAW_WIDTH, RAW_HEIGHT), 0u);
    ASSERT_EQ(ZSIM_SetGenericCameraFrame(RAW_WIDTH, RAW_HEIGHT, 16), 0);
    const uint32_t started = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(started == 0 || started == ZORVEX_READ_DIRECTLY) << started;
    ASSERT_EQ(readSingle(&picture), 0u);
    ASSERT_EQ(picture.width, RAW_WIDTH);
    ASSERT_EQ(picture.height, RAW_HEIGHT);
    const uint32_t number = picture.sample(0, 0) << 16 | picture.sample(1, 0);
    EXPECT_LT(number, simcam->framesMade());
    const auto counter = [](uint32_t x, uint32_t y) { return y == 0 && x < 2; };
    EXPECT_EQ(test::frameOf(picture, simcam->framesMade(), test::binnedSensor(16, SIGNIFICANT, 1, 0, 0), counter),
              int64_t(number));
}

// The camera takes none of the settings and cannot be told to begin a new
// frame. After a change the library delivers no frame that came in before
// it (here two wait in the queue, finished frames ago), in live video and
// for a single exposure: the next one is the frame the camera was making,
// or one it finished so shortly before that it was still on its way. The
// change is made once every frame but the one the camera may be sending
// has reached the library: the camera's count of frames is taken first
// (it counts a frame as it begins to send it), then the bus holds none.
// Frames are told by the number the camera stamps on them.
TEST_F(CommonApiThreadedLargeSensor, AfterAChangeNoFrameThatCameInBeforeItIsDelivered) {
    ASSERT_NO_FATAL_FAILURE(openAndInit());
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, RAW_WIDTH, RAW_HEIGHT), 0u);
    ASSERT_EQ(ZSIM_SetGenericCameraFrame(RAW_WIDTH, RAW_HEIGHT, 16), 0);
    const struct {
        uint32_t control;
        double value;
    } changes[] = {{CONTROL_GAIN, 50}, {CONTROL_EXPOSETIME, 5e5}};
    // The number of the frame read.
    const auto read = [&](bool live, int64_t* number) {
        ASSERT_EQ(live ? readLive(&picture) : readSingle(&picture), 0u);
        *number = counterShown(picture, 16, simcam->framesMade());
        ASSERT_GE(*number, 0) << "the picture is not the frame its first bytes number";
    };
    const sim::InEndpoint* bus = simcam->inEndpoint(sim::Usb3Camera::kStreamEndpoint);
    ASSERT_NE(bus, nullptr);
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "single");
        ASSERT_EQ(SetZORVEXStreamMode(h, live ? ZORVEX_STREAM_LIVE : ZORVEX_STREAM_SINGLE), 0u);
        if (live) {
            ASSERT_EQ(BeginZORVEXLive(h), 0u);
        } else {
            ASSERT_NE(exposeSingle(), ZORVEX_ERROR);
        }
        int64_t first = -1;
        ASSERT_NO_FATAL_FAILURE(read(live, &first));
        for (const auto& change : changes) {
            SCOPED_TRACE(testing::Message() << "control " << change.control);
            const uint32_t made = simcam->framesMade();
            int64_t cameIn = -1;  // every frame up to this one has reached the library
            ASSERT_TRUE(test::waitFor(
                [&] {
                    const uint32_t counted = simcam->framesMade();
                    if (counted < made + 4 || bus->queuedBytes() != 0) return false;
                    cameIn = int64_t(counted) - 2;
                    return true;
                },
                test::CAMERA_PATIENCE_MS));
            ASSERT_EQ(SetZORVEXParam(h, change.control, change.value), 0u);
            if (!live) {
                ASSERT_NE(exposeSingle(), ZORVEX_ERROR);
            }
            int64_t next = -1;
            ASSERT_NO_FATAL_FAILURE(read(live, &next));
            EXPECT_GT(next, cameIn) << "frame " << next << " had come in before the change";
        }
        if (live) {
            ASSERT_EQ(StopZORVEXLive(h), 0u);
        }
    }
}

// Nor does the library throw away the frame the camera is making, which it
// cannot have begin anew: a single frame with no change, and the first live
// frame after a change, are the first frame that had not come in when the
// call answered (GetZORVEXLiveFrame's first call drops what came in before
// the change). Judged by the camera's record of its frames: each one passed
// over ended before that answer, since a frame still exposed then reaches
// the library only after it. The frames take more than one transfer, so
// that a reader started anew would lose the next one whole.
TEST_F(CommonApiThreadedLargeSensor, TheFrameInFlightIsNotPassedOver) {
    ASSERT_NO_FATAL_FAILURE(openAndInit());
    constexpr uint32_t WIDTH = 1024, HEIGHT = 512;
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, WIDTH, HEIGHT), 0u);
    ASSERT_EQ(ZSIM_SetGenericCameraFrame(WIDTH, HEIGHT, 16), 0);
    constexpr int ROUNDS = 4;
    const auto numberOf = [&](int64_t* number) {
        *number = counterShown(picture, 16, simcam->framesMade());
        ASSERT_GE(*number, 0) << "the picture is not the frame its first bytes number";
    };
    // Every frame after `last` and before `next` that the camera sent ended
    // by `answeredMs`.
    const auto expectNonePassedOver = [](int64_t last, int64_t next, double answeredMs) {
        for (int64_t m = last + 1; m < next; ++m) {
            sim::FrameTime t;
            if (!sim::frameTime(uint32_t(m), &t)) continue;  // dropped unread on the bus before the reader ran
            EXPECT_LE(t.startMs + t.lengthMs, answeredMs) << "frame " << m << " was passed over for " << next;
        }
    };
    {
        SCOPED_TRACE("single frames with no change");
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
        ASSERT_NE(exposeSingle(), ZORVEX_ERROR);
        ASSERT_EQ(readSingle(&picture), 0u);
        int64_t last = -1;
        ASSERT_NO_FATAL_FAILURE(numberOf(&last));
        for (int round = 0; round < ROUNDS; ++round) {
            ASSERT_NE(exposeSingle(), ZORVEX_ERROR);
            const double answeredMs = platform::clock::nowMs();
            ASSERT_EQ(readSingle(&picture), 0u);
            int64_t next = -1;
            ASSERT_NO_FATAL_FAILURE(numberOf(&next));
            ASSERT_NO_FATAL_FAILURE(expectNonePassedOver(last, next, answeredMs));
            last = next;
        }
    }
    SCOPED_TRACE("the first live frame after a change");
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_EQ(readLive(&picture), 0u);
    int64_t last = -1;
    ASSERT_NO_FATAL_FAILURE(numberOf(&last));
    for (int round = 0; round < ROUNDS; ++round) {
        ASSERT_EQ(SetZORVEXParam(h, round % 2 == 0 ? CONTROL_GAIN : CONTROL_EXPOSETIME, 40 + round), 0u);
        const uint32_t first = GetZORVEXLiveFrame(h, &picture.width, &picture.height, &picture.bpp,
                                                  &picture.channels, frameBuffer());
        const double answeredMs = platform::clock::nowMs();
        if (first == 0) {
            keepPicture(&picture, first);
        } else {
            ASSERT_EQ(readLive(&picture), 0u);
        }
        int64_t next = -1;
        ASSERT_NO_FATAL_FAILURE(numberOf(&next));
        ASSERT_NO_FATAL_FAILURE(expectNonePassedOver(last, next, answeredMs));
        last = next;
    }
    ASSERT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

// Frames of the 5544 x 3684 cameras beyond the all-types rows: a live
// window moved without changing its size, a single shot right after live
// frames, setters beside live reads, and the colour model's cooler and
// filter wheel.
#include <atomic>
#include <thread>

#include "K97Fixture.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

constexpr double PATIENCE_MS = 120000;

class K97FramesLargeSensor : public K97Test {};

// The frame keeps its size when the window only moves: the camera's unsent
// frames and the reader's queue of the old rows never pass for the new ones.
TEST_F(K97FramesLargeSensor, LiveWindowMovedKeepsNoOldRows) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 200, 64, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 100, 200), 0);
    for (uint32_t y : {900u, 1300u}) {
        ASSERT_EQ(SetZORVEXResolution(h, 100, y, 64, 40), 0u);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(readLive(&p), 0u);
            EXPECT_GE(expectSensor(p, 1, 100, y), 0) << y;
        }
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The stream reader still runs after live frames; it is stopped before the
// DDR is read on the same endpoint, so the shot arrives whole.
TEST_F(K97FramesLargeSensor, SingleFrameAfterLiveFramesIsWhole) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {120, 64, 96, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 120, 64), 0);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 2, {500, 450, 100, 60}));
    platform::clock::setScale(10);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.width, 100u);
    EXPECT_GE(expectSensor(p, 2, 1000, 900), 0);
    EXPECT_EQ(record().Live.load(), 0) << "the reader was stopped";
}

// Gain and offset change beside the live reads, each read running its own
// update under the same lock.
TEST_F(K97FramesLargeSensor, SettersWhileLiveFramesAreRead) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 32, 128, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done; ++i) {
            SetZORVEXParam(h, CONTROL_GAIN, i % 55);
            SetZORVEXParam(h, CONTROL_OFFSET, i % 50);
        }
    });
    test::Picture p;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_GE(expectSensor(p, 1, 64, 32), 0);
    }
    done = true;
    setter.join();
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The camera regulates by itself once it has a target; a fixed power of 0
// lets it drift back toward ambient.
TEST_F(K97FramesLargeSensor, CoolerRegulatesTowardTheSetPoint) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    const double ambient = GetZORVEXParam(h, CONTROL_COOLTEMP);
    platform::clock::setScale(1000);
    ASSERT_EQ(ControlZORVEXTemp(h, -15.0), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), -15.0);
    Sleep(300000);
    EXPECT_NEAR(GetZORVEXParam(h, CONTROL_COOLTEMP), -15.0, 0.3);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLPWM), 100.0);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    Sleep(300000);
    EXPECT_GT(GetZORVEXParam(h, CONTROL_COOLTEMP), ambient - 5);
}

// The wheel on the camera's port moves when told and reports its position
// once it stands.
TEST_F(K97FramesLargeSensor, FilterWheelMove) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    platform::clock::setScale(20);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    char order[] = {'4', 0};
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(controls(0xC1).back().data, std::vector<uint8_t>{'4'});
    ASSERT_TRUE(test::waitFor([&] { return !simcam->wheelMoving(); }, PATIENCE_MS));
    char status = 0;
    ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
    EXPECT_EQ(status, '4');
}

}  // namespace

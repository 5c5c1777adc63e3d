// A change voids the single exposure a read waits for on the 5544 x 3684
// mono camera, whose cancel pauses 2 s: the voided read answers at once, and
// the end of the voided exposure never reaches the next one, which another
// thread begins while the voided read's thread could still be ending it.
#include <atomic>
#include <thread>

#include "K97Fixture.h"
#include "sim/camera/FrameTimes.h"
#include "tests/support/Wait.h"

namespace {

using namespace k97test;

// Exposures the read waits out itself, and one it waits for inside the
// camera's frame read.
constexpr double VOIDED_US[] = {4e6, 2e6};
constexpr double NEXT_US = 1000;
// Library milliseconds from the change to the next exposure: less than the
// cancel's pause.
constexpr DWORD NEXT_AFTER_MS = 1000;
constexpr double VOID_SCALE = 2;

class K97VoidLargeSensor : public K97Test {};

TEST_F(K97VoidLargeSensor, NextExposureBegunAfterTheVoidDelivers) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    const Region r{100, 200, 64, 40};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    for (const double voidedUs : VOIDED_US) {
        SCOPED_TRACE(testing::Message() << voidedUs << " us voided");
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_GAIN, &min, &max, &step), 0u);
        const double gain = GetZORVEXParam(h, CONTROL_GAIN) == max ? min : max;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, voidedUs), 0u);
        platform::clock::setScale(VOID_SCALE);
        ASSERT_EQ(exposeSingle(), 0u);
        std::atomic<uint32_t> voided{0};
        std::atomic<bool> answered{false};
        std::thread capture([&] {
            test::Picture p;
            voided = readSingle(&p);
            answered = true;
        });
        const bool waiting =
            test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
        const double changedMs = platform::clock::nowMs();
        const uint32_t changed = SetZORVEXParam(h, CONTROL_GAIN, gain);
        Sleep(NEXT_AFTER_MS);
        const bool answeredFirst = answered.load();
        const uint32_t set = SetZORVEXParam(h, CONTROL_EXPOSETIME, NEXT_US);
        const uint32_t begun = exposeSingle();
        capture.join();
        ASSERT_TRUE(waiting) << "the read never began";
        ASSERT_EQ(changed, 0u);
        ASSERT_EQ(set, 0u);
        ASSERT_EQ(begun, 0u);
        EXPECT_TRUE(answeredFirst) << "the voided read answered only after the camera's pause";
        EXPECT_EQ(voided.load(), ZORVEX_ERROR);

        test::Picture p;
        ASSERT_EQ(readSingle(&p), 0u) << "the exposure begun after the void was ended with it";
        const int64_t n = expectSensor(p, 1, r.x, r.y);
        ASSERT_GE(n, 0);
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
        EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began before the change";
    }
}

}  // namespace

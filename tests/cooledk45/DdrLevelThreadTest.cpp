// The K45's DDR-level thread: started by a single exposure (once, however
// quickly begins follow each other), it reads the camera's DDR level every
// 300 ms into CONTROL_DDRBUFFERCAP until a stop, cancel or close, and a
// camera closed and released mid-exposure leaves no thread behind.
#include "FullFrameFixture.h"

namespace {

using namespace fullframe;

constexpr double POLL_MS = 300;

class FullFrameDdrThreadedLargeSensor : public FullFrame {
protected:
    size_t levelReads() const {
        size_t n = 0;
        for (const sim::LogEntry& e : controls(0xBC)) n += e.index == 4 ? 1 : 0;
        return n;
    }
    // Waits until `count` level reads have been made (platform time).
    bool awaitReads(size_t count) {
        return test::waitFor([&] { return levelReads() >= count; }, 20 * POLL_MS * count);
    }
};

TEST_F(FullFrameDdrThreadedLargeSensor, PollsDuringTheExposureAndEndsOnClose) {
    ASSERT_NO_FATAL_FAILURE(openIn(K45, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), 0u);
    platform::clock::setScale(20);
    // Two begins in a row start one thread.
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(log.count("Thread created successfully"), 1u);
    EXPECT_EQ(record().expThreadRunning.load(), 1);
    ASSERT_TRUE(awaitReads(3));

    // Closed and released mid-exposure: the thread has ended when close returns.
    ASSERT_EQ(CloseZORVEX(h), 0u);
    h = nullptr;
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    EXPECT_EQ(log.count("ThreadCountExposureTime stop"), 1u);
    EXPECT_EQ(ReleaseZORVEXResource(), 0u);
}

TEST_F(FullFrameDdrThreadedLargeSensor, CancelEndsTheThreadAndTheNextExposureStartsAnother) {
    ASSERT_NO_FATAL_FAILURE(openIn(K45PRO, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 600e6), 0u);
    platform::clock::setScale(20);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_TRUE(awaitReads(1));
    ASSERT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_EQ(record().expThreadRunning.load(), 0);
    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_TRUE(awaitReads(2));
    EXPECT_EQ(log.count("Thread created successfully"), 2u);
}

}  // namespace

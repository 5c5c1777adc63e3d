// Every type through the C API: CancelZORVEXExposingAndReadout from another
// thread while GetZORVEXSingleFrame waits. The read answers ZORVEX_ERROR,
// writes nothing into the buffer, and ends by the cancel, not by its time
// limit (no time-out event): an exposure under 3 s, which the read waits
// for inside the camera's frame read, cancelled as the read begins and once
// it waits; one of 20 s, which the read waits out before it asks for the
// frame.
#include <chrono>
#include <thread>

#include "tests/alltypes/RegionTable.h"

namespace {

struct CancelledRead {
    double exposureUs;
    int pauseMs;  // from the read's start to the cancel
};
constexpr CancelledRead CANCELLED_READS[] = {{2.9e6, 5}, {2.9e6, 100}, {20e6, 100}};
// A round whose cancel came later than this before the exposure's end (a
// starved test) may have let the frame come first: it is not checked, nor
// one whose read ended before the cancel (the generic camera sends frames of
// its own timing).
constexpr double CANCEL_ROOM_MS = 1000;

std::atomic<int> timeOuts{0};

uint32_t countTimeOuts(zorvex_handle*, uint32_t event, uint64_t param, void*) {
    if (event == ZORVEX_EVENT_SINGLEFRAME && param == ZORVEX_SINGLEFRAME_TIMEOUT) ++timeOuts;
    return 0;
}

TEST_P(RegionTable, CancelDuringAWaitingReadDeliversNothing) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(openCamera(row().type, row().prefix));
    const Region small = row().wholePictureOnly ? Region{0, 0, row().width, row().height} : Region{7, 5, 33, 21};
    ASSERT_EQ(SetZORVEXResolution(h, small.x, small.y, small.xsize, small.ysize), 0u);
    ASSERT_NO_FATAL_FAILURE(genericCameraSends(16, 1, small));
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
    ASSERT_EQ(SetZORVEXCallBack(&countTimeOuts, 2), 0u);
    timeOuts = 0;
    platform::clock::setScale(1);
    // A frame read lands at the buffer's start: its first MiB shows one.
    uint8_t* buffer = frameBuffer();
    const size_t length = std::min<size_t>(frameBufferSize(), size_t(1) << 20);
    for (const CancelledRead& c : CANCELLED_READS) {
        const double exposureUs = std::min(c.exposureUs, max);
        SCOPED_TRACE(testing::Message() << exposureUs << " us, cancelled " << c.pauseMs << " ms into the read");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        std::fill(buffer, buffer + length, uint8_t{0xA5});
        const double ends = platform::clock::nowMs() + exposureUs / 1000;
        const uint32_t begins = ExpZORVEXSingleFrame(h);
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        uint32_t read = 0, w = 0, ht = 0, bpp = 0, ch = 0;
        std::atomic<bool> cancelling{false}, endedFirst{false};
        std::thread reader([&] {
            read = GetZORVEXSingleFrame(h, &w, &ht, &bpp, &ch, buffer);
            endedFirst = !cancelling;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        const bool inTime = platform::clock::nowMs() < ends - CANCEL_ROOM_MS;
        cancelling = true;
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        reader.join();
        // A read that ended before the cancel began is not the cancel's.
        if (!inTime || endedFirst) continue;
        EXPECT_EQ(read, ZORVEX_ERROR) << "a " << w << " x " << ht << " frame delivered";
        EXPECT_EQ(std::count(buffer, buffer + length, uint8_t{0xA5}), std::ptrdiff_t(length));
    }
    EXPECT_EQ(timeOuts.load(), 0) << "a read ended by its time limit";
}

}  // namespace

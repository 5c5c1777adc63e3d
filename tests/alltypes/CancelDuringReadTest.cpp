// Every type through the C API: CancelZORVEXExposingAndReadout from another
// thread while GetZORVEXSingleFrame waits. The read answers ZORVEX_ERROR,
// writes nothing into the buffer, and ends by the cancel, not by its time
// limit (no time-out event): an exposure under 3 s, which the read waits
// for inside the camera's frame read, cancelled as the read begins and once
// it waits; one of 20 s, which the read waits out before it asks for the
// frame.
#include <thread>

#include "tests/alltypes/RegionTable.h"

namespace {

struct CancelledRead {
    double exposureUs;
    int pauseMs;  // from the read's start to the cancel
};
constexpr CancelledRead CANCELLED_READS[] = {{2.9e6, 5}, {2.9e6, 100}, {20e6, 100}};
// A round whose cancel came later than this before the exposure's end (a
// starved test) may have let the frame come first: it is not checked.
constexpr double CANCEL_ROOM_MS = 1000;
// The exposures run on a clock this much faster than real time; the read's
// time limit is set far enough past the exposure that a starved test (a
// large sensor's buffer cleared on a busy machine) never reaches it before
// the cancel ends the read.
constexpr double CANCEL_CLOCK_SCALE = 5;
constexpr uint32_t CANCELLED_READ_LIMIT_MS = 600000;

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
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, CANCELLED_READ_LIMIT_MS), 0u);
    ASSERT_EQ(SetZORVEXCallBack(&countTimeOuts, 2), 0u);
    timeOuts = 0;
    platform::clock::setScale(CANCEL_CLOCK_SCALE);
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
        Sleep(c.pauseMs);
        const bool inTime = platform::clock::nowMs() < ends - CANCEL_ROOM_MS;
        cancelling = true;
        EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
        reader.join();
        // A read that ended before the cancel began is not the cancel's; nor
        // is a frame of the generic camera, which sends one every 20 ms
        // whatever the exposure, so that its frame may have come before the
        // cancel however late the reader got back to say so.
        if (!inTime || endedFirst || (row().frames == Frames::Generic && read == 0)) continue;
        EXPECT_EQ(read, ZORVEX_ERROR) << "a " << w << " x " << ht << " frame delivered";
        EXPECT_EQ(std::count(buffer, buffer + length, uint8_t{0xA5}), std::ptrdiff_t(length));
    }
    EXPECT_EQ(timeOuts.load(), 0) << "a read ended by its time limit";
}

}  // namespace

// Every type through the C API: a change answered with success while a
// single exposure runs voids it. A capture thread waits in
// GetZORVEXSingleFrame while another thread moves the region (or sets a
// frame control: the gain where the camera has one): the waiting read
// answers ZORVEX_ERROR and leaves the buffer as it was, and the next
// exposure delivers a frame begun after the change (the camera's record of
// the frame its pixels name), of the region in force. A long exposure, which
// the read waits out before it asks for the frame, and one under 3 s, which
// it waits for inside the camera's frame read or between its attempts: the
// change and the read answer before the exposure would have ended, except
// on the CCD cameras that read their frame within the read call, whose
// change waits for it.
#include <functional>
#include <thread>

#include "sim/camera/FrameTimes.h"
#include "tests/alltypes/RegionTable.h"

namespace {

struct VoidRound {
    double exposureUs;
    double clockScale;  // the voided exposure's, where the camera takes it whole
    int changeAfterMs;  // of the library's clock, from the read's start
};
constexpr VoidRound VOID_ROUNDS[] = {{30e6, 5, 0}, {2e6, 2, 100}};
// A change that a starved test made in the exposure's last fifth may have
// let the frame come first: its read is not judged.
constexpr double VOID_ROOM_PART = 0.2;
constexpr double SHORT_US = 1000;
// From this exposure on the library counts it and waits it out itself,
// before the camera's frame read.
constexpr double COUNTED_FROM_US = 3e6;
constexpr uint8_t VOID_UNTOUCHED = 0xA5;
// The library's clock counts whole milliseconds.
constexpr double TICK_MS = 1;

// The CCD cameras that read their frame within the read call: all but the
// streamed ones. A change waits for their read (the header says so).
bool changeWaitsForTheRead(uint32_t type) {
    constexpr uint32_t STREAMED[] = {890, 899, 900, 901, 902, 903, 906, 907, 916, 930};
    const bool ccd = type < 3000 || type == 9009;
    return ccd && std::find(std::begin(STREAMED), std::end(STREAMED), type) == std::end(STREAMED);
}

class ChangeVoidsExposure : public RegionTable {
protected:
    // A frame control the camera offers, and a value of its range other
    // than the one in force: the gain, else the offset, else the exposure
    // of the next frame.
    std::function<uint32_t()> frameControlChange() {
        for (uint32_t control : {uint32_t(CONTROL_GAIN), uint32_t(CONTROL_OFFSET)}) {
            double min = 0, max = 0, step = 0;
            if (!offered(control) || GetZORVEXParamMinMaxStep(h, control, &min, &max, &step) != 0 || !(min < max)) {
                continue;
            }
            const double value = GetZORVEXParam(h, control) == max ? min : max;
            return [this, control, value] { return SetZORVEXParam(h, control, value); };
        }
        return [this] { return SetZORVEXParam(h, CONTROL_EXPOSETIME, 2 * SHORT_US); };
    }

    // An exposure, a read waiting for it on another thread and `change`
    // made meanwhile on this one: the read answers ZORVEX_ERROR and writes
    // nothing into the buffer; the change answers before the exposure would
    // have ended (where the camera waits for a read, after the read).
    void changeWhileAReadWaits(const VoidRound& round, const char* what, const std::function<uint32_t()>& change,
                               double* changedMs) {
        SCOPED_TRACE(testing::Message() << what << ", " << round.exposureUs << " us");
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
        const double exposureUs = std::min(round.exposureUs, max);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        platform::clock::setScale(exposureUs >= round.exposureUs ? round.clockScale : 1);
        // A frame read lands at the buffer's start: its first MiB shows one
        // (the whole buffer of a large sensor would cost more than the case).
        uint8_t* buffer = frameBuffer();
        const size_t length = std::min<size_t>(frameBufferSize(), size_t(1) << 20);
        std::fill(buffer, buffer + length, VOID_UNTOUCHED);
        const double called = platform::clock::nowMs();
        const uint32_t begins = ExpZORVEXSingleFrame(h);
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        // The camera began the exposure within the start call: it ends no
        // later than an exposure after the start answered, and no sooner
        // than one after the call (a starved start may answer late).
        const double ends = platform::clock::nowMs() + exposureUs / 1000;
        const double endsSoonest = called + exposureUs / 1000 - TICK_MS;
        std::atomic<uint32_t> read{0};
        std::atomic<double> readMs{0};
        Picture p;
        std::thread capture([&] {
            read = GetZORVEXSingleFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer);
            readMs = platform::clock::nowMs();
        });
        // The generic camera's frame (every 20 ms) may end the read before
        // it is seen waiting.
        const bool waiting = test::waitFor([&] { return record().singlereading.load() == 1 || readMs.load() != 0; },
                                           test::CAMERA_PATIENCE_MS);
        Sleep(round.changeAfterMs);
        *changedMs = platform::clock::nowMs();
        const uint32_t changed = change();
        const double answeredMs = platform::clock::nowMs();
        capture.join();
        platform::clock::setScale(row().clockScale);
        ASSERT_TRUE(waiting) << "the read never began";
        ASSERT_EQ(changed, 0u);
        if (*changedMs > ends - VOID_ROOM_PART * exposureUs / 1000) return;
        // The generic camera sends a frame every 20 ms whatever the exposure:
        // its frame may have come before the change.
        if (row().frames == Frames::Generic && read == 0) return;
        if (changeWaitsForTheRead(row().type) && exposureUs < COUNTED_FROM_US) {
            EXPECT_EQ(read.load(), 0u) << "the read the change waits for delivers its frame";
            EXPECT_GE(answeredMs, endsSoonest) << "the change answered within the exposure it waits for";
            return;
        }
        EXPECT_LT(answeredMs, ends) << "the change waited " << answeredMs - *changedMs << " ms, past the exposure";
        EXPECT_LT(readMs.load(), ends) << "the voided read answered " << readMs - *changedMs
                                       << " ms after the change, past the exposure";
        EXPECT_EQ(read.load(), ZORVEX_ERROR) << "a " << p.width << " x " << p.height << " frame delivered";
        EXPECT_EQ(std::count(buffer, buffer + length, VOID_UNTOUCHED), std::ptrdiff_t(length))
            << "the buffer was written";
    }

    // The next exposure delivers region r, begun after `changedMs`.
    void nextFrameIsNew(uint32_t bits, const Region& r, double changedMs) {
        SCOPED_TRACE("the next exposure");
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, SHORT_US), 0u);
        Picture p;
        ASSERT_NO_FATAL_FAILURE(exposeAndRead(&p));
        const Region shown = picture(1, r, false);
        ASSERT_NO_FATAL_FAILURE(expectShape(p, row().widenedSingle ? 16 : bits, shown));
        if (!framesRead() || !row().singleFrames) return;
        const int64_t n = frameShown(p, bits, 1, shown, false);
        ASSERT_GE(n, 0) << NO_MATCH;
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t)) << "the camera sent no frame " << n;
        EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began " << changedMs - t.startMs
                                        << " ms before the change";
    }
};

// The region moved where the camera takes regions (the next frame shows the
// new one), a frame control on a camera that delivers only its whole picture.
TEST_P(ChangeVoidsExposure, ChangeWhileAReadWaitsVoidsTheExposure) {
    if (row().noFrameSource) GTEST_SKIP() << "no frames to take";
    ASSERT_NO_FATAL_FAILURE(open());
    const uint32_t bits = row().depths.back();
    const bool regions = !row().wholePictureOnly;
    const Region r = regions ? Region{7, 5, 33, 21} : Region{0, 0, row().width, row().height};
    ASSERT_NO_FATAL_FAILURE(setUpFrame(bits, 1, r));
    ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, 1, r));

    Region in = r;
    for (const VoidRound& round : VOID_ROUNDS) {
        double changedMs = 0;
        if (!regions) {
            ASSERT_NO_FATAL_FAILURE(changeWhileAReadWaits(round, "a frame control", frameControlChange(), &changedMs));
            ASSERT_NO_FATAL_FAILURE(nextFrameIsNew(bits, r, changedMs));
            continue;
        }
        const Region moved{in.x == r.x ? r.x + 4 : r.x, in.y == r.y ? r.y + 6 : r.y, r.xsize, r.ysize};
        ASSERT_NO_FATAL_FAILURE(changeWhileAReadWaits(
            round, "the region moved",
            [&] { return SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize); }, &changedMs));
        ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, 1, moved));
        ASSERT_NO_FATAL_FAILURE(nextFrameIsNew(bits, moved, changedMs));
        in = moved;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ChangeVoidsExposure, ::testing::ValuesIn(TYPES), tableRowName);

}  // namespace

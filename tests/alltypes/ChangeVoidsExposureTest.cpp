// Every type through the C API: a change answered with success while a
// single exposure runs voids it. A capture thread waits in
// GetZORVEXSingleFrame on a long exposure while another thread moves the
// region (or sets a frame control: the gain where the camera has one): the
// waiting read answers ZORVEX_ERROR and leaves the buffer as it was, and the
// next exposure delivers a frame begun after the change (the camera's record
// of the frame its pixels name), of the region in force.
#include <functional>
#include <thread>

#include "sim/camera/FrameTimes.h"
#include "tests/alltypes/RegionTable.h"

namespace {

// Long enough that the read waits for it: it is voided long before it ends.
constexpr double VOIDED_EXPOSURE_US = 30e6;
// The voided exposure runs on a clock this much faster than real time
// where the camera takes it whole. A change that a starved test made in the
// exposure's last fifth may have let the frame come first: its read is not
// judged.
constexpr double VOID_CLOCK_SCALE = 5;
constexpr double VOID_ROOM_PART = 0.2;
constexpr double SHORT_US = 1000;
constexpr uint8_t VOID_UNTOUCHED = 0xA5;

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

    // A long exposure, a read waiting for it on another thread and
    // `change` made meanwhile on this one: the read answers ZORVEX_ERROR
    // and writes nothing into the buffer.
    void changeWhileAReadWaits(const char* what, const std::function<uint32_t()>& change, double* changedMs) {
        SCOPED_TRACE(what);
        double min = 0, max = 0, step = 0;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_EXPOSETIME, &min, &max, &step), 0u);
        const double exposureUs = std::min(VOIDED_EXPOSURE_US, max);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposureUs), 0u);
        platform::clock::setScale(exposureUs >= VOIDED_EXPOSURE_US ? VOID_CLOCK_SCALE : 1);
        // A frame read lands at the buffer's start: its first MiB shows one
        // (the whole buffer of a large sensor would cost more than the case).
        uint8_t* buffer = frameBuffer();
        const size_t length = std::min<size_t>(frameBufferSize(), size_t(1) << 20);
        std::fill(buffer, buffer + length, VOID_UNTOUCHED);
        const uint32_t begins = ExpZORVEXSingleFrame(h);
        ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
        // The frame read is the one exposed once the start has answered.
        const double ends = platform::clock::nowMs() + exposureUs / 1000;
        std::atomic<uint32_t> read{0};
        Picture p;
        std::thread capture([&] { read = GetZORVEXSingleFrame(h, &p.width, &p.height, &p.bpp, &p.channels, buffer); });
        const bool waiting = test::waitFor([] { return record().singlereading.load() == 1; }, test::CAMERA_PATIENCE_MS);
        *changedMs = platform::clock::nowMs();
        const uint32_t changed = change();
        capture.join();
        platform::clock::setScale(row().clockScale);
        ASSERT_TRUE(waiting) << "the read never began";
        ASSERT_EQ(changed, 0u);
        if (*changedMs > ends - VOID_ROOM_PART * exposureUs / 1000) return;
        // The generic camera sends a frame every 20 ms whatever the exposure:
        // its frame may have come before the change.
        if (row().frames == Frames::Generic && read == 0) return;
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

    double changedMs = 0;
    if (!regions) {
        ASSERT_NO_FATAL_FAILURE(changeWhileAReadWaits("a frame control", frameControlChange(), &changedMs));
        ASSERT_NO_FATAL_FAILURE(nextFrameIsNew(bits, r, changedMs));
        return;
    }
    const Region moved{r.x + 4, r.y + 6, r.xsize, r.ysize};
    ASSERT_NO_FATAL_FAILURE(changeWhileAReadWaits(
        "the region moved", [&] { return SetZORVEXResolution(h, moved.x, moved.y, moved.xsize, moved.ysize); },
        &changedMs));
    ASSERT_NO_FATAL_FAILURE(genericCameraSends(bits, 1, moved));
    ASSERT_NO_FATAL_FAILURE(nextFrameIsNew(bits, moved, changedMs));
}

INSTANTIATE_TEST_SUITE_P(Types, ChangeVoidsExposure, ::testing::ValuesIn(TYPES), tableRowName);

}  // namespace

// One camera of each uncooled sensor family (and the second type of the
// 1920 x 1080 family, whose product is on the offset list) through the
// capture exports: single frames and live frames with a region, 8 and 16
// bits, 1x1 and 2x2, checked pixel by pixel; binned regions beyond the
// sensor refused; the frame dropped after a setting change; one long
// exposure with the clock sped up. The family
// classes' own timing and register rows are tested at class level.
#include <functional>

#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

using test::FrameRow;

// A long exposure, the clock's speed-up while it runs (a frame then lasts
// about a second: a faster clock turns the pauses of a loaded machine into
// minutes of the camera's time), and what the camera must have been told.
struct LongExposureRow {
    double us;
    double scale;
    double periodToleranceUs;  // how near the camera's frame period comes to the exposure
    std::function<void(const sim::Usb3Camera&, const sim::RequestLog&)> told;
};

struct Family {
    const char* name;
    uint32_t type;
    const char* prefix;
    uint32_t significant;   // bits of a 16-bit sample
    uint32_t singleBegins;  // what ExpZORVEXSingleFrame answers
    Region corner;          // a region at the image's far corner
    uint32_t limitX, limitY;  // the image, which a binned region must lie within
    LongExposureRow longExposure;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.type; }

uint32_t sensorRegister(const sim::Usb3Camera& camera, uint16_t first, int bytes) {
    return camera.registers().sensorValue(0, first, bytes);
}

// K80: 300 s as 60 frames of 5 s. K11: the frame stays at 0xFFFFF lines and
// the line stretches. K25: the frame stretches and the firmware is told.
// K96: the line would need more than 0xFFFF clocks, so the slow clock.
const LongExposureRow K80_LONG{300e6, 200, 100e3, [](const sim::Usb3Camera& camera, const sim::RequestLog& log) {
                                EXPECT_EQ(log.controls(0xF0).size(), 1u);
                                EXPECT_EQ(sensorRegister(camera, 0x3041, 2), 59u);
                            }};
const LongExposureRow K11_LONG{60e6, 50, 20e3, [](const sim::Usb3Camera& camera, const sim::RequestLog&) {
                                EXPECT_EQ(sensorRegister(camera, 0x3018, 3), 0xFFFFFu);
                                EXPECT_EQ(sensorRegister(camera, 0x301B, 2), 5723u);
                            }};
const LongExposureRow K25_LONG{1e6, 2, 1e3, [](const sim::Usb3Camera&, const sim::RequestLog& log) {
                                EXPECT_EQ(log.controls(0xF0).size(), 1u);
                            }};
const LongExposureRow K96_LONG{400e6, 400, 200e3, [](const sim::Usb3Camera& camera, const sim::RequestLog& log) {
                                ASSERT_FALSE(log.controls(0xC8).empty());
                                EXPECT_EQ(log.controls(0xC8).back().data, std::vector<uint8_t>{0});
                                EXPECT_EQ(camera.registers().clockByte, 0);
                            }};

// The K80 rows open a sensor whose frame queue is 32 MiB.
const Family FAMILIES[] = {
    {"K80LargeSensor", 4007, "ZRVG3K80C-", 14, ZORVEX_READ_DIRECTLY, {2990, 2000, 66, 48}, 3056, 2048, K80_LONG},
    {"K11", 4013, "ZRVG3K11C-", 12, ZORVEX_READ_DIRECTLY, {1856, 1150, 64, 50}, 1920, 1200, K11_LONG},
    {"K25", 4019, "ZRVG3K25C-", 12, ZORVEX_READ_DIRECTLY, {1216, 910, 64, 50}, 1280, 960, K25_LONG},
    {"K96", 4025, "ZRVG3K96C-", 12, 0, {1856, 1030, 64, 50}, 1920, 1080, K96_LONG},
    // Product 0x0463 sends no frame counter: a picture shifted by the 4
    // bytes of one would fail every pixel check.
    {"K96OffsetList", 4076, "ZRVG3K72C-", 12, 0, {1856, 1030, 64, 50}, 1920, 1080, K96_LONG},
};

class UncooledFamilyThreaded : public SensorCapture, public ::testing::WithParamInterface<Family> {
protected:
    // Open, with the shortest line so that full frames come quickly.
    void openFast() {
        ASSERT_NO_FATAL_FAILURE(openCamera(family().type, family().prefix));
        significantBits = family().significant;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    }

    const Family& family() const { return GetParam(); }

    // Live as single: the picture is the region, from its origin.
    int64_t expectLive(const Picture& p, const FrameRow& r) {
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        return expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }
};

// Single frames are cut from the whole sensor; live frames come from a
// window, and each row's region, depth and binning are set between two live
// frames, so the next frame has the new geometry.
TEST_P(UncooledFamilyThreaded, SingleAndLiveFramesPixelByPixel) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    for (const FrameRow& r : {FrameRow{16, 1, {37, 21, 64, 40}}, FrameRow{8, 2, {300, 200, 32, 20}},
                              FrameRow{8, 1, family().corner}, FrameRow{16, 2, {450, 350, 40, 24}}}) {
        SCOPED_TRACE(testing::Message() << "single, " << r.bits << " bits, bin " << r.bin);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(ExpZORVEXSingleFrame(h), family().singleBegins);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.width, r.region.xsize);
        EXPECT_EQ(p.height, r.region.ysize);
        EXPECT_EQ(p.bpp, r.bits);
        expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin);
    }

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {13, 21, 100, 60}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    for (const FrameRow& r : {FrameRow{8, 1, {13, 21, 100, 60}}, FrameRow{16, 1, {2, 3, 48, 40}},
                              FrameRow{16, 2, {7, 9, 50, 30}}, FrameRow{8, 2, {101, 77, 40, 20}},
                              FrameRow{16, 1, family().corner}}) {
        SCOPED_TRACE(testing::Message() << "live, " << r.bits << " bits, bin " << r.bin);
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        expectLive(p, r);
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// With 2x2 binning a region must lie within the limits after binning; a
// refused one (an overflowing sum too) leaves the last region streaming.
TEST_P(UncooledFamilyThreaded, BinnedRegionBeyondTheSensorIsRefused) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    const uint32_t halfX = family().limitX / 2, halfY = family().limitY / 2;
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    const FrameRow row{16, 2, {400, 300, 40, 24}};
    ASSERT_NO_FATAL_FAILURE(setUp(row.bits, row.bin, row.region));
    for (const Region& r : {Region{halfX - 40, 0, 41, 8}, Region{0, halfY - 7, 40, 8}, Region{0xFFFFFFFFu, 0, 2, 2},
                            Region{0, 0xFFFFFFF0u, 8, 0x20}}) {
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR) << r.x << ", " << r.y;
    }
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectLive(p, row);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// A setting change drops one live frame; none is dropped without one. (The
// 1920 x 1080 family's gain setter raises no change flag, so the exposure
// is the setting changed.)
TEST_P(UncooledFamilyThreaded, LiveFrameSkippedAfterASettingChange) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    const FrameRow row{8, 1, {13, 21, 100, 60}};
    ASSERT_NO_FATAL_FAILURE(setUp(row.bits, row.bin, row.region));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    int skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1) << "one frame dropped after the set-up's changes";
    const int64_t first = expectLive(p, row);

    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 0) << "no change, no drop";
    EXPECT_GT(expectLive(p, row), first);

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 30000), 0u);
    skipped = 0;
    ASSERT_EQ(readLive(&p, &skipped), 0u);
    EXPECT_EQ(skipped, 1);
    expectLive(p, row);
    EXPECT_EQ(record().livecount.load(), 3);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The picture of a long single exposure is a frame the camera made after
// the exposure began, no sooner than the exposure's length.
TEST_P(UncooledFamilyThreaded, LongExposureWithTheClockSpedUp) {
    const LongExposureRow& exposure = family().longExposure;
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {300, 200, 32, 16}));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), family().singleBegins);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u) << "the stream runs";

    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, exposure.us), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), exposure.us);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, static_cast<uint32_t>(10 * exposure.us / 1000)), 0u);
    platform::clock::setScale(exposure.scale);
    const uint32_t made = simcam->framesMade();
    const double start = platform::clock::nowMs();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), family().singleBegins);
    exposure.told(*simcam, device->log());
    EXPECT_NEAR(simcam->framePeriodUs(), exposure.us, exposure.periodToleranceUs);

    // Frames still on their way through the reader when the exposure began
    // may come first.
    int64_t n = -1;
    for (int reads = 0; reads < 4 && n < int64_t(made); ++reads) {
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_EQ(p.bpp, 16u);
        n = expectSensor(p, 1, 300, 200);
    }
    EXPECT_GE(n, int64_t(made));
    EXPECT_GE(platform::clock::nowMs() - start, exposure.us / 1000) << "no frame before the exposure ended";
}

INSTANTIATE_TEST_SUITE_P(Families, UncooledFamilyThreaded, ::testing::ValuesIn(FAMILIES),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace

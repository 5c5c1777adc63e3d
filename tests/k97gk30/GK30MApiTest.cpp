// The 2048 x 2048 camera through the C API against its simulated camera:
// the command blocks its settings send, the first frame after a new region,
// a depth change while the stream runs, binning changes on an
// unchanged region and the regions it refuses. Frames of every region and
// depth are rows of tests/alltypes.
#include <vector>

#include "sdk/ZRVBASE.h"
#include "tests/sensorcapture/SensorCaptureFixture.h"

namespace {

using namespace sensorcapture;

constexpr uint8_t COMMAND_REQUEST = 0xD1;
constexpr uint32_t WIDE_SIGNIFICANT_BITS = 14;

class GK30MLargeSensor : public SensorCapture {
protected:
    void SetUp() override {
        SensorCapture::SetUp();
        significantBits = WIDE_SIGNIFICANT_BITS;
    }

    void openGK30M() { ASSERT_NO_FATAL_FAILURE(openCamera(4036, "ZRVK32-")); }

    // The data of the last command block the camera took.
    std::vector<uint8_t> lastCommand() const {
        const std::vector<sim::LogEntry> blocks = controls(COMMAND_REQUEST);
        return blocks.empty() ? std::vector<uint8_t>{} : blocks.back().data;
    }

    // Polls until a whole frame was read: the answer then (0, the picture
    // kept in `p`, or a byte count).
    uint32_t firstWholeFrame(Picture* p) {
        uint32_t result = ZORVEX_ERROR;
        EXPECT_TRUE(test::waitFor([&] {
            result = GetZORVEXLiveFrame(h, &p->width, &p->height, &p->bpp, &p->channels, frameBuffer());
            return result != ZORVEX_ERROR;
        }, test::CAMERA_PATIENCE_MS));
        keepPicture(p, result);
        return result;
    }
};

TEST_F(GK30MLargeSensor, SettingsSendTheirCommandBlocks) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    struct Row {
        uint32_t control;
        double value;
        std::vector<uint8_t> block;
    };
    // The range's ends send the table's first and last rows.
    const Row rows[] = {
        {CONTROL_EXPOSETIME, 50, {0xA3, 0x00, 0x00, 0x00, 0x32, 0x00}},
        {CONTROL_EXPOSETIME, 3000000000.0, {0xA3, 0xB2, 0xD0, 0x5E, 0x00, 0x00}},
        {CONTROL_GAIN, 10.7, {0xA4, 0x00, 0x07, 0x00, 0x14, 0x00}},
        {CONTROL_GAIN, 0.5, {0xA4, 0x00, 0x00, 0x00, 0x08, 0x00}},
        {CONTROL_GAIN, 24, {0xA4, 0x00, 0x07, 0x00, 0xFF, 0x00}},
        {CONTROL_OFFSET, 300, {0xA8, 0x01, 0x2C, 0x00, 0x00, 0x00}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.control << " := " << r.value);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, r.control, r.value), 0u);
        EXPECT_EQ(lastCommand(), r.block);
    }
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 3000000000.0);
    // The range starts at the shortest exposure the camera takes.
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 49), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), 3000000000.0);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 24.9), ZORVEX_ERROR) << "beyond the range";
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 24.0);
    device->log().clear();
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    EXPECT_EQ(lastCommand(), std::vector<uint8_t>({0xA7, 0x01}));
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    EXPECT_EQ(lastCommand(), std::vector<uint8_t>({0xA7, 0x00}));
}

TEST_F(GK30MLargeSensor, GainBeyondTheTableSendsItsLastRow) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 24), 0u);
    const std::vector<uint8_t> last = lastCommand();
    device->log().clear();
    // The exported range stops at 24; the class keeps beyond it in the table.
    EXPECT_EQ(cydev[0].qcam->SetChipGain(h, 1000.0), 0u);
    EXPECT_EQ(lastCommand(), last);
    EXPECT_EQ(cydev[0].qcam->SetChipGain(h, -5.0), 0u);
    EXPECT_EQ(lastCommand(), std::vector<uint8_t>({0xA4, 0x00, 0x00, 0x00, 0x08, 0x00}));
}

// A new region is cut on the host, yet no frame begun before it may come:
// the start request of the next read begins a whole frame, and that frame
// is delivered, not read and dropped.
TEST_F(GK30MLargeSensor, NewRegionDropsNoWholeFrame) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    for (uint32_t bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        ASSERT_NO_FATAL_FAILURE(setUp(bits, 1, {100, 40, 64, 32}));
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        const double changedMs = platform::clock::nowMs();
        ASSERT_EQ(SetZORVEXResolution(h, 1900, 2000, 48, 48), 0u);
        const uint32_t first = firstWholeFrame(&p);
        EXPECT_EQ(first, 0u) << "a whole frame of the new region was dropped";
        if (first != 0) {
            ASSERT_EQ(readLive(&p), 0u);
        }
        ASSERT_EQ(p.width, 48u);
        const int64_t n = expectSensor(p, 1, 1900, 2000);
        ASSERT_GE(n, 0);
        sim::FrameTime t;
        ASSERT_TRUE(sim::frameTime(uint32_t(n), &t));
        EXPECT_GE(t.startMs, changedMs) << "frame " << n << " began before the change";
        ASSERT_EQ(StopZORVEXLive(h), 0u);
    }
}

// The reader is set up for the new depth at once, so the next live read
// delivers frames of it.
TEST_F(GK30MLargeSensor, DepthChangeWhileStreamingDeliversTheNewDepthThreaded) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {10, 20, 40, 30}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    for (uint32_t bits : {16u, 8u, 16u}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_EQ(p.bpp, bits);
        expectSensor(p, 1, 10, 20);
    }
}

// The same region at another binning is another geometry.
TEST_F(GK30MLargeSensor, BinningChangeOnAnUnchangedRegionTakesEffect) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {3, 5, 40, 30}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, 3, 5);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 2, {3, 5, 40, 30}));
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(p.width, 40u);
    expectSensor(p, 2, 6, 10);
}

// A half-minute single exposure with the clock sped up, once a first frame
// has started the stream: the frame comes within the time-out and shows the
// region.
TEST_F(GK30MLargeSensor, LongSingleExposureWithTheClockSpedUp) {
    constexpr double EXPOSURE_US = 30e6;
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 200, 64, 32}));
    ASSERT_NE(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_US), 0u);
    EXPECT_EQ(lastCommand(), std::vector<uint8_t>({0xA3, 0x01, 0xC9, 0xC3, 0x80, 0x00}));
    platform::clock::setScale(40);
    ASSERT_NE(ExpZORVEXSingleFrame(h), ZORVEX_ERROR);
    ASSERT_EQ(readSingle(&p), 0u);
    platform::clock::setScale(1);
    EXPECT_EQ(p.bpp, 16u);
    expectSensor(p, 1, 100, 200);
}

// A binned region is refused once its sensor extent leaves the image.
TEST_F(GK30MLargeSensor, BinnedRegionsPastTheImageAreRefused) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 1024, 1024), 0u);
    for (const Region& r : {Region{1024, 0, 1025, 100}, Region{0, 0, 1025, 1024}, Region{0, 0, 2048, 2048}}) {
        EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR) << r.x << " " << r.xsize;
    }
    Region a{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({0, 0, 1024, 1024}));
}

// The cooler read-outs are offered but have no range; the fixed power the
// cooler takes has its range, whose ends are taken.
TEST_F(GK30MLargeSensor, OnlyTheCoolerPowerHasARange) {
    ASSERT_NO_FATAL_FAILURE(openGK30M());
    for (uint32_t control : {CONTROL_COOLTEMP, CONTROL_COOLPWM}) {
        EXPECT_EQ(IsZORVEXControlAvailable(h, control), 0u);
        double min = -7, max = -7, step = -7;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, control, &min, &max, &step), ZORVEX_ERROR);
        EXPECT_EQ(min, -7);
    }
    {
        EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLPWMSET), 0u);
        double min = -7, max = -7, step = -7;
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_COOLPWMSET, &min, &max, &step), 0u);
        EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({0, 255, 1}));
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    }
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_OFFSET, &min, &max, &step), 0u);
    EXPECT_EQ(max, 870.0);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_ISCOLOR), ZORVEX_ERROR);
}

}  // namespace

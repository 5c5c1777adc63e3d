// What the USB2 family does alike, through the C API: the guide port, the
// sensor temperature from the frame ending, the camera-timed long exposure,
// 16 bits in guide mode, bin-mode fall-back and the controls each type offers.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class Usb2Family : public Usb2Fixture {};

struct GuideRow {
    uint32_t direction;
    uint16_t value, line;
};

// Each pulse presses its line and releases it after the duration.
TEST_F(Usb2Family, GuidePulsePressesAndReleasesItsLine) {
    const GuideRow rows[] = {{0, 1, 0x80}, {1, 2, 0x40}, {2, 2, 0x20}, {3, 1, 0x10}};
    ASSERT_NO_FATAL_FAILURE(open(3002));
    platform::clock::setScale(20);
    for (const GuideRow& r : rows) {
        SCOPED_TRACE(r.direction);
        device->log().clear();
        ASSERT_EQ(ControlZORVEXGuide(h, r.direction, 500), 0u);
        const auto pulse = controls(0xC0);
        ASSERT_EQ(pulse.size(), 2u);
        EXPECT_EQ(pulse[0].value, r.value);
        EXPECT_EQ(pulse[0].index, r.line);
        EXPECT_EQ(pulse[1].value, r.value);
        EXPECT_EQ(pulse[1].index, 0);
        EXPECT_EQ(pulse[0].length, 2);
        EXPECT_GE(pulse[1].timeMs - pulse[0].timeMs, 500);
    }
}

class Usb2GuideDirection : public Usb2Fixture, public testing::WithParamInterface<uint32_t> {};

// A direction outside 0..3 presses no line: refused at once, nothing sent,
// the duration not waited.
TEST_P(Usb2GuideDirection, UnknownDirectionIsRefusedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    for (uint32_t direction : {4u, 7u, 0xFFFFFFFFu}) {
        const double start = platform::clock::nowMs();
        EXPECT_EQ(ControlZORVEXGuide(h, direction, 60000), ZORVEX_ERROR) << direction;
        EXPECT_LT(platform::clock::nowMs() - start, 30000) << direction;
    }
    EXPECT_TRUE(controls(0xC0).empty());
}

INSTANTIATE_TEST_SUITE_P(Models, Usb2GuideDirection, testing::Values(3001u, 3002u, 3009u));

// The byte after the frame ending's pattern, signed; 24 until a frame came.
TEST_F(Usb2Family, SensorTemperatureComesWithEachFrame) {
    ASSERT_NO_FATAL_FAILURE(open(3003));
    platform::clock::setScale(20);
    EXPECT_EQ(GetZORVEXParam(h, CAM_SENSORTEMP), 24.0);
    usb2cam->setTemperature(-10);  // sent as 0xF6
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 64, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CAM_SENSORTEMP), -10.0);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Past the sensor's longest exposure (the 320 x 240 read-out's faster
// clock: 3150 / (12 x 65 / 42) us a row, 11.025 s) the camera holds the
// frame open for the excess: the frame comes after it.
TEST_F(Usb2Family, LongExposureFrameArrivesAfterTheCameraTime) {
    ASSERT_NO_FATAL_FAILURE(open(3002));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {10, 10, 64, 48}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20e6), 0u);
    platform::clock::setScale(200);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(usb2cam->longExposureMs(), 8975u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u) << usb2cam->framesMade() << " frames made";
    EXPECT_GE(platform::clock::nowMs() - start, 8975);
    significantBits = 8;
    expectSensor(p, 1, 14, 14);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

class Usb2FramePeriod : public Usb2Fixture, public testing::WithParamInterface<uint32_t> {};

// Live frames come one exposure apart: the camera times them from what it
// was sent. In 4 s of 500 ms exposures at most 9 frames start, one more a
// further 500 ms that a starved process lets pass.
TEST_P(Usb2FramePeriod, LiveFramesFollowTheExposure) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    platform::clock::setScale(10);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 64, 48}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 500000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const double start = platform::clock::nowMs();
    const uint32_t before = usb2cam->framesMade();
    Sleep(4000);
    const uint32_t made = usb2cam->framesMade() - before;
    const double elapsed = platform::clock::nowMs() - start;
    EXPECT_LE(made, 1 + uint32_t(elapsed / 500));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// One model of each sensor timing.
INSTANTIATE_TEST_SUITE_P(Models, Usb2FramePeriod, testing::Values(3001u, 3002u, 3008u, 3012u, 3014u));

// Guide mode in single-frame mode: the camera sends 8 bits, the picture
// carries them in the high byte of 16; live frames stay 8 bits.
TEST_F(Usb2Family, SixteenBitsInGuideModeWidenTheEightBitFrame) {
    ASSERT_NO_FATAL_FAILURE(open(3002));
    platform::clock::setScale(20);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {21, 13, 40, 30}));
    EXPECT_FALSE(usb2cam->sixteenBit());
    ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.bpp, 16u);
    const int64_t n = test::frameOf(p, usb2cam->framesMade(), [](uint32_t i, uint32_t j, uint32_t f) {
        return uint32_t(test::pixel8(21 + 4 + i, 13 + 4 + j, f)) << 8;
    });
    EXPECT_GE(n, 0);
}

TEST_F(Usb2Family, UnofferedBinModesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(open(3002));
    ASSERT_EQ(SetZORVEXBinMode(h, 2, 2), 0u);
    for (uint32_t bin : {3u, 4u}) {
        EXPECT_EQ(SetZORVEXBinMode(h, bin, bin), ZORVEX_ERROR);
        EXPECT_EQ(record().qcam.load()->camxbin, 2u) << bin;
    }
}

struct OfferRow {
    uint32_t type;
    uint32_t control;
    bool offered;
};

TEST(Usb2Controls, EachTypeOffersItsControls) {
    const OfferRow rows[] = {
        {3002, CONTROL_OFFSET, true},     {3016, CONTROL_OFFSET, false},  {3016, CONTROL_BRIGHTNESS, false},
        {3003, CONTROL_WBRED, true},      {3002, CONTROL_WBRED, false},   {3002, CAM_SENSORTEMP, true},
        {3016, CAM_SENSORTEMP, false},    {3002, CAM_BITS16, true},       {3016, CAM_BITS16, false},
        {3001, CONTROL_DEROWNOISE, true}, {3002, CONTROL_DEROWNOISE, false},
    };
    for (const OfferRow& r : rows) {
        ZRVG2L_M camera;
        camera.camtype = static_cast<int32_t>(r.type);
        EXPECT_EQ(camera.IsChipHasFunction(r.control) == 0, r.offered) << r.type << " " << r.control;
    }
    ZRVG2L_C colour;
    colour.camtype = 3003;
    colour.bayerpattern = 2;
    EXPECT_EQ(colour.IsChipHasFunction(CAM_BAYERTYPE), 2u);
}

struct RangeRow {
    uint32_t type, control;
    double min, max;
};

TEST(Usb2Controls, RangesByType) {
    const RangeRow rows[] = {
        {3002, CONTROL_GAIN, 1, 29},  {3003, CONTROL_GAIN, 1, 22},       {3014, CONTROL_GAIN, 0, 66},
        {3001, CONTROL_GAIN, 0, 100}, {3015, CONTROL_WBRED, 50, 200},    {3012, CONTROL_OFFSET, 0, 255},
        {3002, CONTROL_OFFSET, 1, 512}, {3011, CONTROL_USBTRAFFIC, 0, 60}, {3002, CONTROL_USBTRAFFIC, 0, 255},
    };
    for (const RangeRow& r : rows) {
        ZRVG2L_M camera;
        camera.camtype = static_cast<int32_t>(r.type);
        double lo = -1, hi = -1, step = -1;
        ASSERT_EQ(camera.GetControlMinMaxStepValue(r.control, &lo, &hi, &step), 0u) << r.type << " " << r.control;
        EXPECT_EQ(lo, r.min) << r.type << " " << r.control;
        EXPECT_EQ(hi, r.max) << r.type << " " << r.control;
    }
    // The depth where the type offers it: 8 or 16; no range where it offers
    // none, nor an offset range where it offers no offset.
    ZRVG2L_M camera;
    for (uint32_t type : {3002u, 3014u}) {
        camera.camtype = static_cast<int32_t>(type);
        double lo = -1, hi = -1, step = -1;
        ASSERT_EQ(camera.GetControlMinMaxStepValue(CONTROL_BITSMODE, &lo, &hi, &step), 0u) << type;
        EXPECT_EQ(std::vector<double>({lo, hi, step}), std::vector<double>({8, 16, 8})) << type;
    }
    double untouched = 7;
    camera.camtype = 3016;
    EXPECT_EQ(camera.GetControlMinMaxStepValue(CONTROL_BITSMODE, &untouched, &untouched, &untouched), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetControlMinMaxStepValue(CONTROL_OFFSET, &untouched, &untouched, &untouched), 0xFFFFFFFFu);
}

}  // namespace

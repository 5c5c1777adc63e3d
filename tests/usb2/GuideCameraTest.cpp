// The 1280 x 1024 guide camera: exposure rows and the camera-held excess,
// the gain table, the row-noise filter against the sensor's dark columns,
// and 8-bit output whatever depth is asked.
#include "cameras/usb2/ZRVG2.h"
#include "sim/usb2/Usb2Camera.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class GuideCamera : public Usb2Fixture {
protected:
    void openFast() {
        ASSERT_NO_FATAL_FAILURE(open(3001));
        platform::clock::setScale(20);
    }
};

// Speed 0, blanking 9 (traffic 0), full width, no shutter delay: a row is
// (9 - 17 + 242 + 1280) / 12 us, the sensor times up to 15000 rows less 15 us.
struct ExposureRow {
    double us;
    uint16_t rows;
    std::vector<uint8_t> longBlock;
};

TEST_F(GuideCamera, ExposureReachesTheSensorAsRowsAndAnExcess) {
    const ExposureRow rows[] = {
        {1e6, 7926, {0, 0, 0, 0}},
        {3e6, 15000, {0, 0, 0x04, 0x53}},  // 3 s - 1.892485 s = 1107 ms
        {10, 1, {0, 0, 0, 0}},
    };
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    EXPECT_EQ(usb2cam->reg(5), 9);
    for (const ExposureRow& r : rows) {
        SCOPED_TRACE(r.us);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_EQ(usb2cam->reg(9), r.rows);
        EXPECT_EQ(lastLongExposure(), r.longBlock);
    }
}

TEST(GuideCameraGain, TableIndexedWithinRange) {
    const std::pair<double, uint16_t> rows[] = {{0, 4},     {50, 89},   {100, 1791}, {40, 81},
                                                {60, 1742}, {150, 1791}, {-20, 4}};
    for (const auto& r : rows) {
        EXPECT_EQ(ZRVG2::GAIN_TABLE[ZRVG2::GainIndex(r.first)], r.second) << r.first;
    }
}

TEST_F(GuideCamera, GainGoesToItsRegister) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(usb2cam->reg(0x35), 89);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 100), 0u);
    EXPECT_EQ(usb2cam->reg(0x35), 1791);
}

// With the filter on, the sensor reads whole 1312-column lines and the
// single frame is each row less its dark level plus 10, from column 15;
// without it the region starts at the window register (column + 16): the
// two modes differ by one sensor column.
TEST_F(GuideCamera, RowNoiseFilterSubtractsEachRowsDarkLevel) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DEROWNOISE, 1), 0u);
    const Region r{40, 30, 640, 480};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    EXPECT_EQ(usb2cam->reg(4), 1311);
    EXPECT_EQ(usb2cam->reg(2), 0);
    EXPECT_EQ(usb2cam->reg(3), 479);
    ExpZORVEXSingleFrame(h);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_EQ(p.width, r.xsize);
    const int64_t n = test::frameOf(p, usb2cam->framesMade(), [&](uint32_t i, uint32_t j, uint32_t f) {
        const uint32_t y = r.y + 8 + j;
        const int v = test::pixel8(r.x + 15 + i, y, f) - sim::Usb2Camera::darkLevel(y) + 10;
        return uint32_t(v > 245 ? 255 : v < 0 ? 0 : v);
    });
    EXPECT_GE(n, 0) << "no frame matches the filtered picture";

    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DEROWNOISE, 0), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), 0u);
    EXPECT_EQ(usb2cam->reg(2), r.x + 16);
    ExpZORVEXSingleFrame(h);
    ASSERT_EQ(readSingle(&p), 0u);
    significantBits = 8;
    expectSensor(p, 1, r.x + 16, r.y + 8);
}

// The filtered read-out sets 200 integration rows aside; the exposure in
// force goes back to the sensor.
TEST_F(GuideCamera, FilteredReadoutKeepsTheExposure) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DEROWNOISE, 1), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 640, 480), 0u);
    // Rows of the whole 1312-column line: (9 - 17 + 242 + 1312) / 12 us each.
    EXPECT_EQ(usb2cam->reg(9), 7762);
}

// The camera offers 8 bits only: 16 are refused, and the frames stay 8-bit.
TEST_F(GuideCamera, SixteenBitsAreRefusedAndFramesStayEightBit) {
    ASSERT_NO_FATAL_FAILURE(openFast());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXResolution(h, 3, 5, 64, 32), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.bpp, 8u);
    significantBits = 8;
    expectSensor(p, 1, 3 + 16, 5 + 8);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

}  // namespace

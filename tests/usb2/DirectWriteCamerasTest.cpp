// The two cameras that write their sensor at once: the colour 1280 x 960
// camera (exposure rows, analog factor gain, a line length that reads 0, the
// start-up the 1024 x 768 read-out skips) and the 728 x 512 camera (gain
// codes, white-balance fine values, exposure with the camera-held rest,
// the stored offset).
#include <vector>

#include "cameras/usb2/ZRVG2R_C.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class DirectWrite : public Usb2Fixture {
protected:
    void openFast(uint32_t type) {
        platform::clock::setScale(20);
        ASSERT_NO_FATAL_FAILURE(open(type));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    }
    size_t writesOf(uint16_t reg, uint16_t value) const {
        size_t n = 0;
        for (const RegWrite& w : writes()) n += w.reg == reg && w.value == value ? 1 : 0;
        return n;
    }
};

TEST_F(DirectWrite, ColourCameraExposureAndGain) {
    ASSERT_NO_FATAL_FAILURE(openFast(3008));
    // Line 1650 at 12 MHz: 137.5 us a row, at most 8.9375 s in the sensor.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
    EXPECT_EQ(usb2cam->reg(0x3012), 7272);
    EXPECT_EQ(lastLongExposure(), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Gain 1 (total 1.42): factors 1.25 and 1 come equally close, the first
    // wins, 1 + 4/32. Gain 0, below the range, is refused and changes nothing.
    struct Row {
        double gain;
        uint32_t answer;
        uint16_t columns, adc, fine;
    };
    for (const Row& r : {Row{1, 0, 0x1300, 0xD308, 36}, Row{50, 0, 0x1330, 0xD308, 65},
                         Row{0, ZORVEX_ERROR, 0x1330, 0xD308, 65}}) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), r.answer);
        EXPECT_EQ(usb2cam->reg(0x30B0), r.columns) << r.gain;
        EXPECT_EQ(usb2cam->reg(0x3EE4), r.adc) << r.gain;
        EXPECT_EQ(usb2cam->reg(0x3056), r.fine) << r.gain;
        EXPECT_EQ(usb2cam->reg(0x305C), r.fine) << r.gain;
        EXPECT_EQ(usb2cam->reg(0x3058), r.fine) << r.gain;  // balance 50: factor 1
    }
}

// A new read-out gives the colour camera's gain back as its gain setter
// sends it: the colour gains go to the sensor only while the camera is out
// of long-exposure mode (its last long-exposure block all zeros), also
// where it held a long exposure (10 s, past the 8.9375 s the sensor times
// on the whole read-out); that exposure is in force again after.
TEST_F(DirectWrite, ColourCameraGainAfterANewReadoutOutOfLongExposure) {
    ASSERT_NO_FATAL_FAILURE(openFast(3008));
    struct Row {
        double exposure;
        uint32_t width;
        std::vector<uint8_t> longExposure;
    };
    for (const Row& r : {Row{1e6, 1200, {0, 0, 0, 0}}, Row{1e7, 1100, {0, 0, 0x04, 0x26}}}) {  // 1062 ms
        SCOPED_TRACE(r.exposure);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.exposure), 0u);
        std::vector<uint8_t> held = lastLongExposure();
        device->log().clear();
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, r.width, 900), 0u);
        size_t gains = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if (e.request == LONG_EXPOSURE && e.data.size() == 4) held = e.data;
            if (e.request != SENSOR_WRITE || (e.index != 0x3058 && e.index != 0x305A && e.index != 0x305C &&
                                              e.index != 0x3056)) {
                continue;
            }
            ++gains;
            EXPECT_EQ(held, (std::vector<uint8_t>{0, 0, 0, 0}))
                << "gain register " << std::hex << e.index << " written in long-exposure mode";
        }
        EXPECT_EQ(gains, 4u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_EXPOSETIME), r.exposure);
        EXPECT_EQ(held, r.longExposure);
    }
}

// A line length that reads 0 (after its retries) gives no row time: the
// whole exposure goes to the camera.
TEST_F(DirectWrite, ZeroLineLengthMakesEveryExposureLong) {
    ASSERT_NO_FATAL_FAILURE(openFast(3008));
    ASSERT_EQ(ZORVEXI2CTwoWrite(h, 0x300C, 0), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    EXPECT_EQ(usb2cam->reg(0x3012), 65000);
    EXPECT_EQ(lastLongExposure(), (std::vector<uint8_t>{0, 0, 0, 5}));
    size_t reads = 0;
    for (const auto& e : controls(0xB7)) reads += e.index == 0x300C ? 1 : 0;
    EXPECT_EQ(reads, 4u);
}

// The exposure is timed at the pixel clock of the speed byte sent: 16-bit
// frames go at speed 1 at most, so speed 2 times them as speed 1 does. Full
// read-outs at traffic 0: the 1280 x 960 camera's row is 1650 clocks at
// 24 MHz, the 2592 x 1944 camera's 2 (1296 + 450) clocks at 24 MHz, with a
// shutter overhead of 2 x 212 clocks.
TEST_F(DirectWrite, SixteenBitExposureIsTimedAtTheSpeedSent) {
    struct Row {
        uint32_t type;
        uint16_t reg, rows;
    };
    for (const Row& r : {Row{3008, 0x3012, 14545}, Row{3011, 9, 6872}}) {
        SCOPED_TRACE(r.type);
        ASSERT_NO_FATAL_FAILURE(openFast(r.type));
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 2), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
        EXPECT_EQ(usb2cam->reg(r.reg), r.rows);
        TearDown();
        SetUp();
    }
}

TEST_F(DirectWrite, SameSizeReadoutSkipsTheStartUp) {
    ASSERT_NO_FATAL_FAILURE(openFast(3008));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 600, 400), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXResolution(h, 10, 10, 1000, 700), 0u);  // 1024 x 768
    EXPECT_EQ(writesOf(0x305E, 255), 1u);
    EXPECT_EQ(usb2cam->reg(0x300C), 1388);
    device->log().clear();
    ASSERT_EQ(SetZORVEXResolution(h, 20, 12, 1000, 700), 0u);
    EXPECT_EQ(writesOf(0x305E, 255), 0u);
    EXPECT_EQ(usb2cam->reg(0x3004), 20 + 4);
}

// A region of another read-out starts the sensor again (its start-up and
// PLL writes): what the gain, the white balance, the offset and the traffic
// had set stays in the sensor, the gain registers as the gain left them and
// the line length the read-out's own plus the traffic's 50 clocks a step.
TEST_F(DirectWrite, NewReadoutKeepsGainBalanceOffsetAndTraffic) {
    struct Row {
        uint32_t type;
        std::vector<uint16_t> gainRegisters;
        uint16_t readoutLine;  // the 640 x 480 read-out's
        bool offset;
    };
    constexpr uint32_t TRAFFIC = 10;
    for (const Row& r : {Row{3008, {0x30B0, 0x3EE4, 0x3056, 0x3058, 0x305A, 0x305C}, 1388, false},
                         Row{3012, {0x3056, 0x3058, 0x305A, 0x305C}, 425, true}}) {
        SCOPED_TRACE(r.type);
        ASSERT_NO_FATAL_FAILURE(openFast(r.type));
        ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, TRAFFIC), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 30), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 70), 0u);
        if (r.offset) {
            ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 10), 0u);
        }
        std::vector<uint16_t> gains;
        for (uint16_t reg : r.gainRegisters) gains.push_back(usb2cam->reg(reg));
        ASSERT_EQ(SetZORVEXResolution(h, 0, 0, 600, 400), 0u);
        for (size_t i = 0; i < gains.size(); ++i) {
            EXPECT_EQ(usb2cam->reg(r.gainRegisters[i]), gains[i]) << std::hex << r.gainRegisters[i];
        }
        EXPECT_EQ(usb2cam->reg(0x300C), r.readoutLine + 50 * TRAFFIC);
        if (r.offset) {
            EXPECT_EQ(usb2cam->reg(0x301E), 10);
        }
        TearDown();
        SetUp();
    }
}

// With no camera behind it the gain's writes fail, which the setter answers.
TEST(PlanetaryCameraGain, CodesAndFineValues) {
    ZRVG2R_C camera;
    ASSERT_NE(camera.SetChipGain(nullptr, 50), 0u);
    EXPECT_EQ(camera.GainWord(16), 0x20D0);
    const std::pair<double, int32_t> fines[] = {{20, 32}, {40, 63}, {39, 62}, {0, 0}, {-5, 0}};
    for (const auto& f : fines) EXPECT_EQ(ZRVG2R_C::FineOf(f.first), f.second) << f.first;
}

// 8 bits, line 469: 24 MHz at any speed (speeds 0 and 1 send the same
// byte), half a period a clock, 9.7708 us a row; beyond 65000 rows the
// camera holds the rest less 65535 half periods.
TEST_F(DirectWrite, PlanetaryCameraExposureAndItsRest) {
    ASSERT_NO_FATAL_FAILURE(openFast(3012));
    EXPECT_EQ(usb2cam->reg(0x300C), 469);
    for (double speed : {0.0, 1.0, 2.0}) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, speed), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e5), 0u);
        EXPECT_EQ(usb2cam->reg(0x3012), 10234) << "speed " << speed;
    }
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_SPEED, 0), 0u);
    EXPECT_EQ(lastLongExposure(), (std::vector<uint8_t>{0, 0, 0, 0}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1e6), 0u);
    EXPECT_EQ(usb2cam->reg(0x3012), 65000);
    EXPECT_EQ(lastLongExposure(), (std::vector<uint8_t>{0, 0, 0x01, 0x6B}));  // 363 ms
    EXPECT_EQ(usb2cam->reg(0xC842), 0xFFFF);
}

TEST_F(DirectWrite, PlanetaryCameraKeepsItsOffsetAndGainCodes) {
    ASSERT_NO_FATAL_FAILURE(openFast(3012));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 10), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_OFFSET), 10.0);
    EXPECT_EQ(usb2cam->reg(0x301E), 10);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 20), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 50), 0u);
    EXPECT_EQ(usb2cam->reg(0x305A), 0x2000 | 3 << 6 | 32);
    EXPECT_EQ(usb2cam->reg(0x3056), 0x20D0);
}

}  // namespace

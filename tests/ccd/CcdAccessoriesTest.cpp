// The streamed CCD camera's accessories through the C API: the cooler the
// camera regulates, the filter wheel (numeric and character orders), the
// shutter, the serial port and the display.
#include <cstring>
#include <string>

#include "cameras/ccd/OledFrame.h"
#include "tests/ccd/CcdFixture.h"

namespace {

using namespace ccdtest;

constexpr uint32_t NUMERIC_WHEEL = 899, ASCII_WHEEL = 900;

class CcdAccessories : public CcdFixture {
protected:
    size_t commandCount(const std::vector<uint8_t>& command) const {
        size_t n = 0;
        for (const auto& c : bulkCommands()) n += c == command ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> lastControl(uint8_t request) const {
        const auto entries = controls(request);
        return entries.empty() ? std::vector<uint8_t>() : entries.back().data;
    }
    void expectWheelAt(char slot) {
        ASSERT_TRUE(test::waitFor([&] { return !ccdcam->wheelMoving(); }, test::CAMERA_PATIENCE_MS));
        char status = 0;
        ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
        EXPECT_EQ(status, slot);
    }
};

TEST_F(CcdAccessories, CoolerRegulatesTowardTheTargetAndTakesAManualDrive) {
    ASSERT_NO_FATAL_FAILURE(openCcd(NUMERIC_WHEEL));
    ASSERT_NO_FATAL_FAILURE(expectCoolerRegulatesToward(-10));
    // Beyond the range's 255 refused; 255 sent once.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 300), ZORVEX_ERROR);
    EXPECT_EQ(commandCount({0x01, 255, 0x81}), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
    EXPECT_EQ(commandCount({0x01, 255, 0x81}), 1u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), 255);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 0), 0u);
    EXPECT_EQ(commandCount({0x01, 0, 0x01}), 2u) << "after the regulation and after 255";
}

TEST_F(CcdAccessories, NumericWheelOrders) {
    ASSERT_NO_FATAL_FAILURE(openCcd(NUMERIC_WHEEL));
    platform::clock::setScale(20);
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    char order[] = "3";
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    EXPECT_EQ(lastControl(0xC1), std::vector<uint8_t>{3});
    ASSERT_NO_FATAL_FAILURE(expectWheelAt('3'));
    char two[] = "12";
    EXPECT_EQ(SendOrder2ZORVEXCFW(h, two, 2), ZORVEX_ERROR);
    EXPECT_EQ(controls(0xC1).size(), 1u);
}

TEST_F(CcdAccessories, CharacterWheelOrders) {
    ASSERT_NO_FATAL_FAILURE(openCcd(ASCII_WHEEL));
    platform::clock::setScale(20);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), 7);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, '5'), 0u);
    EXPECT_EQ(lastControl(0xD0), std::vector<uint8_t>{'5'});
    ASSERT_NO_FATAL_FAILURE(expectWheelAt('5'));
    // Past its seven slots ('7' the eighth) is no order: refused, nothing sent.
    for (const char* past : {"7", "9"}) {
        char order[] = {past[0], 0};
        EXPECT_EQ(SendOrder2ZORVEXCFW(h, order, 1), ZORVEX_ERROR) << past;
    }
    EXPECT_EQ(controls(0xD0).size(), 1u);
}

// The shutter mode travels with the next exposure's block; the status
// reports the last exposure's.
TEST_F(CcdAccessories, ShutterModeGoesWithTheNextExposure) {
    ASSERT_NO_FATAL_FAILURE(openCcd(NUMERIC_WHEEL));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 4, {0, 0, 16, 8}));
    ASSERT_EQ(ControlZORVEXShutter(h, 1), 0u);
    Picture p;
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(ccdcam->block().shutter, 1);
    EXPECT_EQ(GetZORVEXShutterStatus(h), 1u);
    ASSERT_EQ(ControlZORVEXShutter(h, 0), 0u);
    ASSERT_EQ(expose(&p), 0u);
    EXPECT_EQ(GetZORVEXShutterStatus(h), 0u);
    uint8_t status[64] = {};
    EXPECT_EQ(GetZORVEXCameraStatus(h, status), 0u);
}

TEST_F(CcdAccessories, SerialPortLoopsBack) {
    ASSERT_NO_FATAL_FAILURE(openCcd(NUMERIC_WHEEL));
    EXPECT_EQ(SetZORVEXInterCamSerialParam(h, 5), ZORVEX_ERROR);
    ASSERT_EQ(SetZORVEXInterCamSerialParam(h, 3), 0u);
    EXPECT_EQ(ccdcam->serialParams(), std::vector<uint8_t>{3});
    char rx[511] = {};
    EXPECT_EQ(ZORVEXInterCamSerialRX(h, rx), 0u) << "nothing pending";
    char text[] = "hello";
    ASSERT_EQ(ZORVEXInterCamSerialTX(h, text, 5), 0u);
    EXPECT_EQ(ZORVEXInterCamSerialRX(h, rx), 0u) << "the second block is empty";
    EXPECT_STREQ(rx, "hello");
    std::string big(500, 'x');
    ASSERT_EQ(ZORVEXInterCamSerialTX(h, big.data(), 500), 0u);
    std::string over(501, 'y');
    EXPECT_EQ(ZORVEXInterCamSerialTX(h, over.data(), 501), ZORVEX_ERROR);
    EXPECT_EQ(ZORVEXInterCamSerialRX(h, rx), 0u);
    EXPECT_EQ(std::string(rx), big);
}

// On/off reach the camera; the text frames are rendered as 5-6-5 words,
// most significant byte first, and not sent.
TEST_F(CcdAccessories, DisplaySwitchesAndRendersTextFrames) {
    ASSERT_NO_FATAL_FAILURE(openCcd(NUMERIC_WHEEL));
    ASSERT_EQ(ZORVEXInterCamOledOnOff(h, 1), 0u);
    ASSERT_EQ(ZORVEXInterCamOledOnOff(h, 0), 0u);
    const auto display = controls(0xBB);
    ASSERT_EQ(display.size(), 2u);
    EXPECT_EQ(display[0].value, 0x78);
    EXPECT_EQ(display[0].data, std::vector<uint8_t>{0xAF});
    EXPECT_EQ(display[1].data, std::vector<uint8_t>{0xAE});
    EXPECT_EQ(SetZORVEXInterCamOledBrightness(h, 10), ZORVEX_ERROR);

    std::vector<std::vector<uint8_t>> frames;
    ccd::SetOledRenderHook([&](const uint8_t* f, size_t n) { frames.emplace_back(f, f + n); });
    device->log().clear();
    char line[] = "M42";
    EXPECT_EQ(SendOneLine2ZORVEXInterCamOled(h, line), 0u);
    char a[] = "one", b[] = "two", c[] = "three", d[] = "four";
    EXPECT_EQ(SendTwoLine2ZORVEXInterCamOled(h, a, b), ZORVEX_ERROR);
    EXPECT_EQ(SendFourLine2ZORVEXInterCamOled(h, a, b, c, d), 0u);
    ccd::SetOledRenderHook(nullptr);
    EXPECT_TRUE(device->log().entries().empty()) << "no frame is sent";
    ASSERT_EQ(frames.size(), 3u);
    const auto word = [](const std::vector<uint8_t>& f, size_t i) { return uint32_t(f[2 * i] << 8 | f[2 * i + 1]); };
    for (const auto& f : frames) ASSERT_EQ(f.size(), ccd::OLED_FRAME_BYTES);
    EXPECT_EQ(word(frames[0], 0), 0xF800u) << "the first picture's red frame";
    const auto has = [&](const std::vector<uint8_t>& f, uint32_t w) {
        for (size_t i = 0; i < f.size() / 2; ++i) {
            if (word(f, i) == w) return true;
        }
        return false;
    };
    for (const auto& f : frames) EXPECT_TRUE(has(f, 0xFFFF)) << "white text";
    EXPECT_EQ(word(frames[2], 0), 0u) << "black behind four lines";
}

// What SetZORVEXParam takes on each model has its range: the depths 8 and
// 16 (a step of 8); the wheel's orders, the characters its status reads back
// ('0' the first slot), one per slot. The wheel's slot count, the
// temperature and the cooler's drive are readings, which SetZORVEXParam
// refuses, with the ranges they read in: 0..9, -50..50 C by 0.5, 0..255.
// An order is answered once sent, without reading the wheel's status; the
// status then reads the slot the wheel stands at until it is the one ordered.
class CcdControls : public CcdFixture, public ::testing::WithParamInterface<CcdModelRow> {
protected:
    size_t statusReads() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkIn)) n += e.endpoint == 0x81;
        return n;
    }
    char wheelStatus() {
        char status = 0;
        EXPECT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
        return status;
    }
};

TEST_P(CcdControls, RangesOfWhatIsSetAndOfReadings) {
    ASSERT_NO_FATAL_FAILURE(openCcd(GetParam().type));
    double min = 7, max = 7, step = 7;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_BITSMODE, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({8, 16, 8}));
    for (double bits : {8.0, 16.0}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_BITSMODE, bits), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), bits);
    }
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_BITSMODE, 12), ZORVEX_ERROR);
    const struct {
        uint32_t control;
        double min, max, step;
    } readings[] = {{CONTROL_CFWSLOTSNUM, 0, 9, 1}, {CONTROL_COOLTEMP, -50, 50, 0.5}, {CONTROL_COOLPWM, 0, 255, 1}};
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.control);
        EXPECT_EQ(IsZORVEXControlAvailable(h, reading.control), 0u);
        ASSERT_EQ(GetZORVEXParamMinMaxStep(h, reading.control, &min, &max, &step), 0u);
        EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({reading.min, reading.max, reading.step}));
        const double value = GetZORVEXParam(h, reading.control);
        EXPECT_GE(value, min);
        EXPECT_LE(value, max);
        EXPECT_EQ(SetZORVEXParam(h, reading.control, min), ZORVEX_ERROR);
    }
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), GetParam().slots);
}

TEST_P(CcdControls, WheelOrderAnsweredOnceSentStatusPolled) {
    ASSERT_NO_FATAL_FAILURE(openCcd(GetParam().type));
    double min = 7, max = 7, step = 7;
    const double last = '0' + GetParam().slots - 1;
    ASSERT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_CFWORDER, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({'0', last, 1}));
    EXPECT_EQ(wheelStatus(), '0') << "before the first order: the first slot, where the wheel stands";
    platform::clock::setScale(20);
    const size_t reads = statusReads();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, last), 0u);
    EXPECT_EQ(statusReads(), reads) << "the order waited for the wheel";
    EXPECT_TRUE(test::waitFor([&] { return wheelStatus() == char(last); }, test::CAMERA_PATIENCE_MS));
    EXPECT_FALSE(ccdcam->wheelMoving());
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWORDER), last);
    const size_t orders = controls(0xC1).size() + controls(0xD0).size();
    for (double past : {last + 1, -20.0, 255.0}) {
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_CFWORDER, past), ZORVEX_ERROR) << past;
    }
    EXPECT_EQ(controls(0xC1).size() + controls(0xD0).size(), orders) << "no order sent";
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWORDER), last);
}

INSTANTIATE_TEST_SUITE_P(Models, CcdControls, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<CcdModelRow>& info) { return std::string(info.param.name); });

}  // namespace

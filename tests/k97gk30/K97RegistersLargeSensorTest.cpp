// What the 5544 x 3684 cameras send for their settings: exposure timing,
// line lengths, the live readout window, gain and offset codes, and nothing
// at all when nothing changed. Frames of every region and depth are rows of
// tests/alltypes.
#include <algorithm>
#include <utility>
#include <vector>

#include "K97Fixture.h"

namespace {

using namespace k97test;

constexpr uint16_t REG_SHR = 11, REG_CROP_START = 111, REG_CROP_MARGIN = 113;
constexpr uint16_t FPGA_AMPV_ON = 8, FPGA_VMAX = 22, FPGA_HMAX = 26, FPGA_FRAME_UNITS = 31, FPGA_MODE = 36,
                   FPGA_41_44 = 41;

class K97RegistersLargeSensor : public K97Test {};

// The exposure setter only computes: the next UpdateParameters sends it. A
// line is hmax 922 x 0.02 us (8-bit) or x 0.04 us (12-bit); an exposure past
// the 3955-line frame stretches the frame and opens the amplifier window.
TEST_F(K97RegistersLargeSensor, SingleExposureTiming) {
    struct Row {
        uint32_t bits;
        double exposure, ampv;
        uint32_t shr, vmax;
        uint8_t ampvOn;
    };
    const Row rows[] = {
        {8, 20000, 0, 2876, 3960, 0},   {8, 72900, 0, 7, 3960, 0},       {8, 1000000, 0, 5, 54234, 1},
        {8, 1000000, 2, 5, 54234, 0},   {16, 20000, 0, 3418, 3960, 0},   {16, 1000000, 1, 5, 27119, 1},
    };
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_SINGLE));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, " << r.exposure << " us, ampv " << r.ampv);
        ASSERT_EQ(SetZORVEXBitsMode(h, r.bits), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_AMPV, r.ampv), 0u);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.exposure), 0u);
        EXPECT_TRUE(controls(SENSOR_WRITE).empty());
        EXPECT_TRUE(controls(FPGA_WRITE).empty());
        ASSERT_NO_FATAL_FAILURE(update());
        EXPECT_EQ(sensor16(REG_SHR), r.shr);
        EXPECT_EQ(fpga(FPGA_VMAX, 4), r.vmax);
        EXPECT_EQ(fpga(FPGA_AMPV_ON), r.ampvOn);
        if (r.ampvOn == 1) {
            EXPECT_EQ(camera().ampvstart, 7000u);
            EXPECT_EQ(camera().ampvend, r.vmax - 200);
        }
    }
}

// Live lines with 30 traffic and 5640-sample rows, by link, depth and DDR.
TEST_F(K97RegistersLargeSensor, LiveLineLengths) {
    struct Row {
        uint8_t superspeed;
        uint32_t bits;
        double ddr;
        uint32_t hmax;
    };
    const Row rows[] = {
        {1, 8, 1, 3375}, {1, 8, 0, 3135}, {1, 16, 1, 3322}, {0, 8, 1, 9817}, {0, 16, 0, 26983}, {0, 16, 1, 11718},
    };
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 30), 0u);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "superspeed " << int(r.superspeed) << ", " << r.bits << " bits, ddr "
                                        << r.ddr);
        camera().is_superspeed = r.superspeed;
        ASSERT_EQ(SetZORVEXBitsMode(h, r.bits), 0u);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, r.ddr), 0u);
        ASSERT_NO_FATAL_FAILURE(update());
        EXPECT_EQ(fpga(FPGA_HMAX, 4), r.hmax);
    }
}

// The sensor reads the region's rows with a symmetric margin; the crop
// start keeps the start plus the margin within row 3724, so a low region
// is read from higher up. An odd height reads one row more, and the frame
// follows the rows read.
TEST_F(K97RegistersLargeSensor, LiveReadoutWindow) {
    struct Row {
        test::Region region;
        uint32_t cropStart, margin, frameRows, vmax;
    };
    const Row rows[] = {
        {{0, 0, 5544, 3684}, 0, 4, 3702, 3720},
        {{0, 100, 5544, 1000}, 100, 1346, 1018, 1036},
        {{0, 2600, 5544, 1000}, 2378, 1346, 1018, 1036},
        {{0, 100, 5544, 999}, 100, 1346, 1018, 1035},
    };
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_LIVE));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.region.y << " + " << r.region.ysize);
        ASSERT_EQ(SetZORVEXResolution(h, r.region.x, r.region.y, r.region.xsize, r.region.ysize), 0u);
        ASSERT_NO_FATAL_FAILURE(update());
        EXPECT_EQ(sensor16(REG_CROP_START), r.cropStart);
        EXPECT_EQ(sensor16(REG_CROP_MARGIN), r.margin);
        EXPECT_EQ(camera().chipoutputsizey, r.frameRows);
        EXPECT_EQ(camera().roiystart, 18u);
        EXPECT_EQ(camera().roixstart, 96u);
        EXPECT_EQ(fpga(FPGA_VMAX, 4), r.vmax);
    }
}

// Gain codes by the gain's integer part into sensor 9 (bits 7..0), 10
// (bits 10..8) and 17; the offset goes to sensor 69. A gain outside 0..54
// or an offset above 255 is refused and changes nothing.
TEST_F(K97RegistersLargeSensor, GainAndOffsetCodes) {
    struct Row {
        uint32_t control;
        double value;
        std::vector<Write> sent;
    };
    const Row rows[] = {
        {CONTROL_GAIN, 20, {{9, 0x45}, {10, 0x07}, {17, 0}}},  {CONTROL_GAIN, 54, {{9, 0xFC}, {10, 0x07}, {17, 0}}},
        {CONTROL_GAIN, 0, {{9, 0x01}, {10, 0x00}, {17, 0}}},   {CONTROL_OFFSET, 255, {{69, 255}}},
        {CONTROL_OFFSET, 40.7, {{69, 40}}},
    };
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.control << " := " << r.value);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, r.control, 10), 0u);
        ASSERT_EQ(SetZORVEXParam(h, r.control, r.value), 0u);
        // A single-mode update also programs the depth and window again.
        std::vector<Write> sent;
        for (const Write& w : writes(SENSOR_WRITE)) {
            if (w.first == 9 || w.first == 10 || w.first == 17 || w.first == 69) sent.push_back(w);
        }
        const std::vector<Write> last(sent.end() - std::min(sent.size(), r.sent.size()), sent.end());
        EXPECT_EQ(last, r.sent);
    }
    device->log().clear();
    for (const auto& refused : {std::pair<uint32_t, double>{CONTROL_GAIN, 60}, {CONTROL_GAIN, -3}, {CONTROL_OFFSET, 300}}) {
        EXPECT_EQ(SetZORVEXParam(h, refused.first, refused.second), ZORVEX_ERROR) << refused.second;
    }
    EXPECT_TRUE(writes(SENSOR_WRITE).empty());
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_OFFSET), 40.7);
}

// While live frames stream, an update with nothing changed sends no setting
// (each frame read runs one), and the gain set again at its reading (once
// it went out after the set-up) sends nothing, not even a new-frame pulse;
// a changed gain sends its group only.
TEST_F(K97RegistersLargeSensor, UnchangedUpdateSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 32, 80, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    test::Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    // The first time after the depth and region the gain goes out again.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, GetZORVEXParam(h, CONTROL_GAIN)), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, GetZORVEXParam(h, CONTROL_GAIN)), 0u);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_TRUE(controls(SENSOR_WRITE).empty());
    EXPECT_TRUE(controls(FPGA_WRITE).empty()) << "the gain at its reading began a new frame";
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 20), 0u);
    EXPECT_EQ(writes(SENSOR_WRITE), (std::vector<Write>{{9, 0x45}, {10, 0x07}, {17, 0}}));
    EXPECT_TRUE(controls(FPGA_WRITE).empty());
    expectSensor(p, 1, 64, 32);
}

// The frame units of the whole chip (39890) go to FPGA 31..33 at
// initialisation; the controls' ranges and which model is colour.
TEST_F(K97RegistersLargeSensor, InitialisationAndControls) {
    ASSERT_NO_FATAL_FAILURE(openIn(COLOUR, ZORVEX_STREAM_LIVE));
    EXPECT_EQ(fpga(FPGA_FRAME_UNITS, 3), 39890u);
    struct Row {
        uint32_t control;
        double min, max;
    };
    const Row rows[] = {{CONTROL_GAIN, 0, 54}, {CONTROL_OFFSET, 0, 255}, {CONTROL_USBTRAFFIC, 0, 60},
                        {CONTROL_DDR, 0, 1},   {CONTROL_AMPV, 0, 2},     {CONTROL_EXPOSETIME, 1, 3600000000.0}};
    for (const Row& r : rows) {
        double min = -9, max = -9;
        EXPECT_EQ(GetZORVEXParamMinMaxStep(h, r.control, &min, &max, nullptr), 0u) << r.control;
        EXPECT_EQ(min, r.min) << r.control;
        EXPECT_EQ(max, r.max) << r.control;
    }
    EXPECT_EQ(GetZORVEXParamMinMaxStep(h, CONTROL_COOLTEMP, nullptr, nullptr, nullptr), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_ISCOLOR), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), 4u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_DDR), 0u);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_GPSON), ZORVEX_ERROR);
}

// A single shot after live video is timed as a single frame (8 bits, 20 ms:
// shr 2876 of a 3960-line frame of 922 clocks) and shows the region; the
// live start after it sends live mode, the chip's frame units (39890) and
// 8000 to 41..44 again, all of which the shot's arming wrote over.
class K97ModeSwitchLargeSensorThreaded : public K97Test, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(K97ModeSwitchLargeSensorThreaded, EachStartSendsItsModesRegisters) {
    ASSERT_NO_FATAL_FAILURE(openIn(GetParam(), ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 32, 80, 40}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    platform::clock::setScale(10);
    const uint32_t begins = exposeSingle();
    ASSERT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
    EXPECT_EQ(fpga(FPGA_MODE), 1u);
    EXPECT_EQ(sensor16(REG_SHR), 2876u);
    EXPECT_EQ(fpga(FPGA_VMAX, 4), 3960u);
    EXPECT_EQ(fpga(FPGA_HMAX, 4), 922u);
    test::Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    expectSensor(p, 1, 64, 32);

    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(fpga(FPGA_MODE), 0u);
    EXPECT_EQ(fpga(FPGA_FRAME_UNITS, 3), 39890u);
    EXPECT_EQ(fpga(FPGA_41_44, 4), 8000u);
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, 64, 32);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, K97ModeSwitchLargeSensorThreaded, ::testing::Values(MONO, COLOUR));

TEST_F(K97RegistersLargeSensor, MonoModelIsNotColour) {
    ASSERT_NO_FATAL_FAILURE(openIn(MONO, ZORVEX_STREAM_SINGLE));
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_ISCOLOR), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CAM_BAYERTYPE), ZORVEX_ERROR);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_COOLER), 0u);
}

}  // namespace

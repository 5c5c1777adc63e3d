// The 2592 x 1944 and 2048 x 1536 cameras: exposure rows and the whole long
// exposure handed to the camera, the colour gain registers, the mono gain
// table, their windows and focus windows, and a read-out size set while live
// video runs.
#include "cameras/usb2/ZRVG2P.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class FiveMegapixel : public Usb2Fixture {
protected:
    void openFast(uint32_t type) {
        platform::clock::setScale(50);
        ASSERT_NO_FATAL_FAILURE(open(type));
    }
};

// Full width, speed 0, blanking 409 (traffic 0): a row is 2 (1296 + 450) / 12
// = 291 us, the shutter overhead 2 x 212 / 12 us.
TEST_F(FiveMegapixel, ExposureRowsAndTheWholeLongExposure) {
    struct Row {
        double us;
        uint16_t rows;
        std::vector<uint8_t> longBlock;
    };
    const Row rows[] = {
        {1e6, 3436, {0, 0, 0, 0}},
        {5e6, 15000, {0, 0, 0x13, 0x88}},  // 5000 ms: all of it
    };
    ASSERT_NO_FATAL_FAILURE(openFast(3014));
    EXPECT_EQ(usb2cam->reg(5), 409);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.us);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_EQ(usb2cam->reg(9), r.rows);
        EXPECT_EQ(lastLongExposure(), r.longBlock);
    }
}

TEST(FiveMegapixelGain, ColourRegistersOfTheGainAndBalance) {
    struct Row {
        double gain, red, blue;
        uint16_t green, r, b;
    };
    const Row rows[] = {
        {10, 1, 1, 0x0A2C, 0x0A2C, 0x0A2C},
        {100, 1, 1, 0x7A5F, 0x7A5F, 0x7A5F},
        {18, 1, 1, 0x0A68, 0x0A68, 0x0A68},    // the middle analog range: 22.68 x 4 / 2.25
        {10, 1.5, 0.5, 0x0A2C, 0x132C, 0x012C},  // the digital factor follows the balance
    };
    for (const Row& r : rows) {
        const ZRVG2PBASE::ColourGains c = ZRVG2PBASE::GainRegisters(r.gain, r.red, r.blue);
        EXPECT_EQ(c.green, r.green) << r.gain << " " << r.red;
        EXPECT_EQ(c.red, r.r) << r.gain << " " << r.red;
        EXPECT_EQ(c.blue, r.b) << r.gain << " " << r.red;
    }
    // A bin of 3 read back from the camera stays inside the blanking table.
    EXPECT_EQ(ZRVG2PBASE::MinimumBlanking(3, 3), 1458u);
    EXPECT_EQ(ZRVG2PBASE::MinimumBlanking(0, 1), 796u);
}

TEST(FiveMegapixelGain, MonoTableWithinRange) {
    const std::pair<double, uint16_t> rows[] = {{0, 6}, {35, 41}, {36, 0x30}, {37, 0x0430}, {66, 0x7830}, {90, 0x7830}, {-3, 6}};
    for (const auto& r : rows) EXPECT_EQ(ZRVG2P_M::GainRegister(r.first), r.second) << r.first;
}

TEST_F(FiveMegapixel, RepeatedMonoGainSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(openFast(3014));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 37), 0u);
    EXPECT_EQ(usb2cam->reg(0x35), 0x0430);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 37), 0u);
    EXPECT_TRUE(writes().empty());
}

// A live start writes the gain one step up and then the user's again: the
// camera and the stored gain end on the user's, start after start.
TEST_F(FiveMegapixel, LiveStartsKeepTheUsersGain) {
    ASSERT_NO_FATAL_FAILURE(openFast(3011));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, 10), 0u);
    for (int start = 0; start < 2; ++start) {
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_GAIN), 10.0);
        EXPECT_EQ(usb2cam->reg(43), 0x0A2C);
        EXPECT_EQ(StopZORVEXLive(h), 0u);
    }
}

// A new read-out size set while live video runs reaches the next frames:
// the stream starts again with the new frame length, without a stop.
TEST_F(FiveMegapixel, NewReadoutSizeReachesTheNextLiveFrames) {
    ASSERT_NO_FATAL_FAILURE(openFast(3014));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {100, 60, 64, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 100, 60, 80, 40), 0u);
    EXPECT_EQ(usb2cam->reg(4), 79);
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.width, 80u);
    EXPECT_EQ(p.height, 40u);
    significantBits = 8;
    expectSensor(p, 1, 100 + 16, 60 + 54);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Sizes go up to a multiple of 4; live mode reads the region itself.
TEST_F(FiveMegapixel, ThreeMegapixelLiveRegionReadsWholeQuads) {
    ASSERT_NO_FATAL_FAILURE(openFast(3015));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXResolution(h, 21, 9, 1001, 1001), 0u);
    EXPECT_EQ(usb2cam->reg(4), 1003);
    EXPECT_EQ(usb2cam->reg(3), 1003);
    EXPECT_EQ(usb2cam->reg(2), 21 + 28);
    EXPECT_EQ(usb2cam->reg(1), 9 + 20);
    ASSERT_EQ(SetZORVEXResolution(h, 21, 9, 40, 20), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_EQ(p.width, 40u);
    EXPECT_EQ(p.bpp, 8u);
    significantBits = 8;
    expectSensor(p, 1, 21 + 28, 9 + 20);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST(FiveMegapixelFocus, WindowsStayOnTheSensor) {
    ZRVG2T_C three;
    three.streammode = 0;
    ASSERT_EQ(three.SetFocusSetting(nullptr, 0, 1500), 0u);
    EXPECT_EQ(three.roiystart, 1336u);
    ASSERT_EQ(three.SetFocusSetting(nullptr, 0, 40), 0u);
    EXPECT_EQ(three.roiystart, 0u);  // not above the first row
    ZRVG2P_M five;
    five.streammode = 0;
    ASSERT_EQ(five.SetFocusSetting(nullptr, 0, 1900), 0u);
    EXPECT_EQ(five.roiystart, 1744u);
    ASSERT_EQ(five.SetFocusSetting(nullptr, 0, 30), 0u);
    EXPECT_EQ(five.roiystart, 0u);
    EXPECT_EQ(five.roiysize, 200u);
    five.streammode = 1;
    five.roiystart = 5;
    ASSERT_EQ(five.SetFocusSetting(nullptr, 0, 900), 0u);
    EXPECT_EQ(five.roiystart, 5u);  // live mode keeps its region
}

}  // namespace

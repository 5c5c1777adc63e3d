// The small cooled cameras: the camera regulates toward the target the host
// sends in thermistor counts, manual drive, the inverted drive read, the
// filter wheel on the camera port, the gain by the best analog factor and
// the depth their default 16 bits give in single-frame mode.
#include <cmath>

#include "cameras/usb2/AnalogGain.h"
#include "cameras/usb2/PICOCAMK26BASE.h"
#include "transport/ZRVCAM.h"
#include "tests/usb2/Usb2Fixture.h"

namespace {

using namespace usb2test;

class SmallCooled : public Usb2Fixture {
protected:
    void openFast(uint32_t type) {
        platform::clock::setScale(20);
        ASSERT_NO_FATAL_FAILURE(open(type));
    }
    std::vector<uint8_t> commands() const { return usb2cam->bulkOutData(0x01); }
    void runFor(double ms) {
        platform::clock::setScale(1000);
        Sleep(static_cast<DWORD>(ms));
        platform::clock::setScale(20);
    }
};

TEST_F(SmallCooled, RegulatesTowardTheTargetSentOnce) {
    ASSERT_NO_FATAL_FAILURE(openFast(3009));
    const int32_t counts = static_cast<int32_t>(ZRVCAM::degreeToMV(-10) / 1.024);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), 0u);
    EXPECT_EQ(commands(), (std::vector<uint8_t>{2, static_cast<uint8_t>(counts & 0xFF),
                                                static_cast<uint8_t>((counts >> 8) & 0xFF)}));
    runFor(200000);
    EXPECT_NEAR(GetZORVEXParam(h, CONTROL_COOLTEMP), -10, 0.5);
    // The drive the camera reports, read back on the host's 1..255 scale.
    const double drive = GetZORVEXParam(h, CONTROL_COOLPWM);
    EXPECT_NEAR(drive, usb2cam->coolerPower(), 3);
    EXPECT_GT(drive, 100);

    // Manual drive leaves regulation; the same target then goes out again.
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 60), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), 0u);
    const std::vector<uint8_t> all = commands();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 3, all.begin() + 6), (std::vector<uint8_t>{1, 60, 0x81}));
    EXPECT_EQ(all[6], 2);
}

// A target is kept as sent only when the camera took it: a send that fails
// goes out again with the same target, whether the transport tells (no
// device) or answers the failed CyUSB transfer, reset and aborted, as sent.
TEST_F(SmallCooled, TargetIsSentAgainAfterAFailedSend) {
    ASSERT_NO_FATAL_FAILURE(openFast(3009));
    const auto target = [](double degrees) {
        const int32_t counts = static_cast<int32_t>(ZRVCAM::degreeToMV(degrees) / 1.024);
        return std::vector<uint8_t>{2, static_cast<uint8_t>(counts & 0xFF), static_cast<uint8_t>((counts >> 8) & 0xFF)};
    };
    device->faults().failBulk(0x01);
    EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), ZORVEX_ERROR) << "the camera did not take the target";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iTXD_Ex|ERROR recovery"));
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), 0u);
    EXPECT_EQ(commands(), target(-10)) << "the target was not sent again";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -10), 0u);
    EXPECT_EQ(commands(), target(-10)) << "the target the camera took was sent again";

    auto& camera = *dynamic_cast<PICOCAMK26BASE*>(record().qcam.load());
    EXPECT_EQ(camera.AutoTempControl(nullptr, -12), ZORVEX_ERROR);
    EXPECT_EQ(commands(), target(-10));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, -12), 0u);
    std::vector<uint8_t> both = target(-10);
    const std::vector<uint8_t> second = target(-12);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(commands(), both);
}

TEST_F(SmallCooled, ManualDriveIsSentWhenItChanges) {
    ASSERT_NO_FATAL_FAILURE(openFast(3013));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 100), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 100), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 400), ZORVEX_ERROR);  // beyond the range's 255
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLPWMSET, 255), 0u);
    EXPECT_EQ(commands(), (std::vector<uint8_t>{1, 100, 0x81, 1, 255, 0x81}));
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), 255.0);
    EXPECT_EQ(usb2cam->coolerPower(), 255.0);
}

// The camera reports its drive inverted on 0..127; the host reads it back on
// 1..255: no drive reads 1, full drive 255.
TEST_F(SmallCooled, InvertedDriveReadsOnTheHostScale) {
    struct Row {
        double target, drive;
    };
    const Row rows[] = {{50, 1}, {-50, 255}};
    ASSERT_NO_FATAL_FAILURE(openFast(3010));
    for (const Row& r : rows) {
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_COOLER, r.target), 0u);
        runFor(1000);
        GetZORVEXParam(h, CONTROL_COOLTEMP);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLPWM), r.drive) << r.target;
    }
}

// Orders '0'..'8' on the camera port; the status reads the position as the
// order character once the wheel has arrived.
TEST_F(SmallCooled, FilterWheelMovesAndReportsItsPosition) {
    ASSERT_NO_FATAL_FAILURE(openFast(3013));
    EXPECT_EQ(IsZORVEXCFWPlugged(h), 0u);
    // The move takes 0.8 s of the clock: at its own speed the order and the
    // status read (a pause of 0.1 s each) come well within it, but a
    // starved host may still let the wheel arrive first, which the camera
    // tells.
    platform::clock::setScale(1);
    char order[] = "3";
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    const auto sent = controls(0xD0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, std::vector<uint8_t>{'3'});
    char status = 0;
    ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
    if (usb2cam->wheelMoving()) {
        EXPECT_EQ(status, '/');  // no position while it moves
    }
    platform::clock::setScale(20);
    runFor(5000);
    ASSERT_EQ(GetZORVEXCFWStatus(h, &status), 0u);
    EXPECT_EQ(status, '3');

    char beyond[] = "9";
    EXPECT_EQ(SendOrder2ZORVEXCFW(h, beyond, 1), ZORVEX_ERROR);
    EXPECT_EQ(controls(0xD0).size(), 1u);
}

struct FactorRow {
    double gain;
    uint16_t adc, bits, fine;
};

// Total gain g x 38.7652 / 100 + 1.0348 as an analog factor and a fine gain.
TEST(SmallCooledGain, BestAnalogFactorSetsTheShadow) {
    const FactorRow rows[] = {
        {0, 0xD208, 0, 33},   // only the factor 1 gives a whole part 1..3
        {50, 0xD308, 3, 65},  // factor 10: 2 + 1/32 beats factor 8
    };
    for (const FactorRow& r : rows) {
        PICOCAMK26S_C camera;
        camera.camblue2green = 50;
        camera.camred2green = 0;
        ASSERT_EQ(camera.SetChipGain(nullptr, r.gain), 0u);
        EXPECT_EQ(camera.ShadowValue(0x3EE4), r.adc) << r.gain;
        EXPECT_EQ((camera.ShadowValue(0x30B0) >> 4) & 3, r.bits) << r.gain;
        EXPECT_EQ(camera.ShadowValue(0x305E), r.fine) << r.gain;
        EXPECT_EQ(camera.ShadowValue(0x3056), r.fine) << r.gain;
        EXPECT_EQ(camera.ShadowValue(0x3058), r.fine) << r.gain;      // balance 50: factor 1
        EXPECT_EQ(camera.ShadowValue(0x305A), r.fine / 2) << r.gain;  // balance 0: a half
    }
    // Ties go to the earlier factor: 8 = 8 x 1 = 4 x 2 = 2 x 4 (d 4 refused).
    EXPECT_EQ(usb2::ANALOG_FACTORS[usb2::BestAnalogFactor(8).index], 8);
}

// Default 16 bits in single-frame mode: guide mode (on for the S models)
// makes the camera send 8 bits.
TEST_F(SmallCooled, DefaultDepthOfEachModelInSingleFrameMode) {
    const std::pair<uint32_t, bool> rows[] = {{3009, false}, {3010, false}, {3013, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        ASSERT_NO_FATAL_FAILURE(openFast(r.first));
        ASSERT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        EXPECT_EQ(usb2cam->sixteenBit(), r.second);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_OUTPUTBITS), r.second ? 12.0 : 8.0);
        TearDown();
        SetUp();
    }
}

}  // namespace

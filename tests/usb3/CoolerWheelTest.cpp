// The camera-side cooler and filter wheel, and the guide port's pulse
// timing, against the simulated camera's thermal model, wheel and request log.
#include <cmath>
#include <memory>

#include "Usb3Fixture.h"

namespace {

using namespace usb3test;

using CoolerWheel = Usb3Test;

TEST_F(CoolerWheel, TargetsAndPowerOnTheWire) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    struct Row {
        double target;
        Bytes payload;
    };
    for (const Row& r : {Row{-10.0, {1, 0, 107}}, Row{25.0, {0, 0, 243}}, Row{0.7, {0, 0, 0}}, Row{-40.5, {1, 1, 156}}}) {
        SCOPED_TRACE(r.target);
        driver->log().clear();
        EXPECT_EQ(cam->AutoTempControl(handle(), r.target), 0u);
        ASSERT_EQ(controls(0xF4).size(), 1u);
        EXPECT_EQ(controls(0xF4)[0].data, (Bytes{1, 0}));
        ASSERT_EQ(controls(0xF3).size(), 1u);
        EXPECT_EQ(controls(0xF3)[0].data, r.payload);
        EXPECT_EQ(cam->targetTEMP.load(), r.target);
        EXPECT_EQ(cam->isautotemp.load(), 1);
    }
    driver->log().clear();
    EXPECT_EQ(cam->AutoTempControl(handle(), -40.5), 0u);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u) << "the same target is not sent again";

    EXPECT_EQ(cam->SetChipCoolPWM(handle(), 300), 0u);
    EXPECT_EQ(controls(0xF4).back().data, (Bytes{0, 127}));
    EXPECT_EQ(cam->lastPWM, 255.0);
    EXPECT_EQ(cam->targetTEMP.load(), -100.0);
    EXPECT_EQ(cam->isautotemp.load(), 0);
    EXPECT_EQ(cam->GetChipCoolPWM(handle()), 255.0);
    EXPECT_EQ(cam->SetChipCoolPWM(handle(), -5), 0u);
    EXPECT_EQ(controls(0xF4).back().data, (Bytes{0, 0}));
    EXPECT_EQ(cam->SetChipCoolPWM(handle(), std::nan("")), 0u);
    EXPECT_EQ(controls(0xF4).back().data, (Bytes{0, 0}));
}

TEST_F(CoolerWheel, TemperatureReadDecodesSignAndTenths) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    Bytes reply = {1, 0x01, 0x2C, 200};
    simcam->setVendorHandler(0xF2, [&](const sim::SetupPacket& s, uint8_t* data) {
        for (uint16_t i = 0; i < s.length && i < reply.size(); ++i) data[i] = reply[i];
        return sim::ControlResult::ok(s.length);
    });
    EXPECT_EQ(cam->GetChipCoolTemp(handle()), -30.0);
    EXPECT_EQ(cam->currentPWM.load(), 200.0);
    reply = {0, 0x00, 0xFB, 0};
    EXPECT_EQ(cam->GetChipCoolTemp(handle()), 25.1);

    // During a frame read the stored values answer, without a request.
    driver->log().clear();
    cam->isreadingframe = 1;
    reply = {1, 0, 5, 9};
    EXPECT_EQ(cam->GetChipCoolTemp(handle()), 25.1);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u);
    cam->isreadingframe = 0;

    // In regulated mode the power read is reported, limited to 0..255.
    cam->isautotemp = 1;
    reply = {1, 0, 5, 1};
    cam->GetChipCoolTemp(handle());
    EXPECT_EQ(cam->GetChipCoolPWM(handle()), 0.0) << "1 and below is off";
}

// The camera regulates by itself: with the clock sped up the sensor settles
// on the target, and falls back toward ambient when the power is cut.
TEST_F(CoolerWheel, CoolerRegulatesTowardTheTarget) {
    ASSERT_NO_FATAL_FAILURE(open(4005));
    const double ambient = cam->GetChipCoolTemp(handle());
    EXPECT_NEAR(ambient, 20.0, 0.5);
    platform::clock::setScale(1000);
    ASSERT_EQ(cam->AutoTempControl(handle(), -10.0), 0u);
    Sleep(60000);
    const double early = cam->GetChipCoolTemp(handle());
    EXPECT_LT(early, ambient - 5) << "cooling down";
    Sleep(240000);
    EXPECT_NEAR(cam->GetChipCoolTemp(handle()), -10.0, 0.3);
    const double power = cam->GetChipCoolPWM(handle());
    EXPECT_GT(power, 100.0);
    EXPECT_LT(power, 255.0);

    ASSERT_EQ(cam->SetChipCoolPWM(handle(), 0), 0u);
    Sleep(300000);
    EXPECT_GT(cam->GetChipCoolTemp(handle()), 15.0);
    EXPECT_EQ(cam->GetChipCoolPWM(handle()), 0.0);

    // A fixed power holds the matching temperature: 127 half-steps, about 254 of 255.
    ASSERT_EQ(cam->SetChipCoolPWM(handle(), 255), 0u);
    Sleep(300000);
    EXPECT_NEAR(cam->GetChipCoolTemp(handle()), 20.0 - 45.0 * 254 / 255, 0.5);
}

// The stored target changes only once the camera took it, so that the same
// target is sent again after a failure.
TEST_F(CoolerWheel, FailedTargetIsNotKept) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));  // product 0x0175: a failed request is reported
    driver->faults().stallControl(0xF3, 1);
    EXPECT_EQ(cam->AutoTempControl(handle(), -5.0), FAILED);
    EXPECT_EQ(cam->targetTEMP.load(), -100.0);
    EXPECT_EQ(cam->isautotemp.load(), 0);
    driver->log().clear();
    EXPECT_EQ(cam->AutoTempControl(handle(), -5.0), 0u);
    EXPECT_EQ(controls(0xF3).size(), 1u);
    EXPECT_EQ(cam->targetTEMP.load(), -5.0);
}

TEST_F(CoolerWheel, FilterWheelMovesAndReports) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    EXPECT_EQ(cam->IsCFWPlugged(handle()), 0u);
    EXPECT_EQ(cam->GetCFWSlotsNum(handle()), 7u);
    const std::vector<sim::LogEntry> queries = controls(0xC1);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].data, (Bytes{'V', 'R', 'S'}));
    EXPECT_EQ(queries[1].data, (Bytes{'M', 'X', 'P'}));
    const std::vector<sim::LogEntry> replies = controls(0xC3);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].length, 8) << "the plugged reply is 8 bytes";

    char order[] = "7";  // six slots away: long enough a move to ask while it runs
    EXPECT_EQ(cam->SendOrder2CFW(handle(), order, 1), 0u);
    EXPECT_EQ(controls(0xC1).back().data, Bytes{'7'});
    EXPECT_TRUE(simcam->wheelMoving());
    char status = 0;
    EXPECT_EQ(cam->GetCFWStatus(handle(), &status), 0u);
    EXPECT_EQ(status, '0') << "a moving wheel does not answer: where it was before the order";
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3COOLBASE|GetCFWStatus|GetCFWStatus - vendRXD error"));
    ASSERT_TRUE(eventually([&] { return !simcam->wheelMoving(); }));
    EXPECT_EQ(cam->GetCFWStatus(handle(), &status), 0u);
    EXPECT_EQ(status, '7');
    EXPECT_EQ(controls(0xC1).back().data, (Bytes{'N', 'O', 'W'}));

    // A wrong length is refused but still remembered.
    char two[] = "45";
    EXPECT_EQ(cam->SendOrder2CFW(handle(), two, 2), FAILED);
    EXPECT_EQ(cam->cfworder, '4');
    EXPECT_EQ(cam->cfwlastorder, '7');
    EXPECT_EQ(simcam->wheelPosition(), '7');
    EXPECT_EQ(cam->SendOrder2CFW(handle(), nullptr, 1), FAILED);
    // An empty order is not read (the sanitizer build sees a read of the
    // empty buffer) and leaves the remembered orders as they were.
    const std::unique_ptr<char[]> empty(new char[0]);
    EXPECT_EQ(cam->SendOrder2CFW(handle(), empty.get(), 0), FAILED);
    EXPECT_EQ(cam->cfworder, '4');
    EXPECT_EQ(cam->cfwlastorder, '7');
    EXPECT_EQ(cam->GetCFWStatus(handle(), nullptr), FAILED);
}

// A camera without a wheel never answers: no plug, no slot count, and the
// status falls back to the remembered order.
TEST_F(CoolerWheel, NoWheelAnswersNothing) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    EXPECT_EQ(cam->IsCFWPlugged(handle()), FAILED);
    EXPECT_EQ(cam->GetCFWSlotsNum(handle()), FAILED);
    char order[] = "2";
    cam->SendOrder2CFW(handle(), order, 1);
    char status = 0;
    EXPECT_EQ(cam->GetCFWStatus(handle(), &status), 0u);
    EXPECT_EQ(status, '0');
    driver->faults().stallControl(0xC1, 1);
    EXPECT_EQ(cam->GetCFWStatus(handle(), &status), FAILED);
}

// The relay is held for the pulse's length of the platform clock.
TEST_F(CoolerWheel, GuidePulseTiming) {
    ASSERT_NO_FATAL_FAILURE(plug(4002));
    for (uint16_t duration : {uint16_t(250), uint16_t(40)}) {
        driver->log().clear();
        EXPECT_EQ(cam->Send2GuiderPort(handle(), 1, duration), 0u);
        const std::vector<sim::LogEntry> sent = controls(0xC0);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].index, 0x40);
        EXPECT_EQ(sent[0].data, Bytes{0x10});
        EXPECT_EQ(sent[1].data, Bytes{0x11});
        EXPECT_GE(sent[1].timeMs - sent[0].timeMs, duration);
    }
}

}  // namespace

// The host-driven cooler step: its read/update cadence, the incremental PID
// update with its clamps, the coefficient check and the status packet.
#include <cmath>
#include <limits>

#include "tests/zrvbase/CameraFixture.h"

namespace {

using namespace zrvbasetest;
using zrvtest::Bytes;
using zrvtest::Kind;

constexpr double TARGET = -10.0;

class Cooler : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // Sensor reply: byte 0 unused, bytes 1..2 the signed big-endian raw value.
        in->setIdleAnswer({0x00, 0x01, 0x2C, 0x00});  // raw 300
        base->targetTEMP = TARGET;
        target = ZRVCAM::degreeToMV(TARGET);
    }

    // One step; what reached the device: "read", "update" or "none".
    std::string step(double maxpwm = 255) {
        const size_t reads = device->log().count(Kind::BulkIn);
        const size_t writes = device->log().count(Kind::BulkOut);
        base->ControlCamTemp(usb, maxpwm);
        const bool read = device->log().count(Kind::BulkIn) > reads;
        const bool wrote = device->log().count(Kind::BulkOut) > writes;
        return read && !wrote ? "read" : wrote && !read ? "update" : read ? "both" : "none";
    }

    // Sets the sensor so that the next update sees exactly this error.
    void error(double mv) {
        base->currentmV = target + mv;
        ASSERT_EQ(base->currentmV - target, mv) << "pick another target";
    }

    // The last cooler command at the bulk OUT endpoint.
    Bytes lastCommand() const {
        const Bytes all = camera->bulkOutData(0x01);
        return all.size() < 3 ? Bytes{} : Bytes(all.end() - 3, all.end());
    }

    double target = 0;
};

TEST_F(Cooler, ReadsEverySecondAndUpdatesEveryFourthCall) {
    const struct {
        const char* name;
        int readingOutCall;  // call (0-based) made during a CCD readout, or -1
        std::vector<std::string> actions;
    } rows[] = {
        {"fresh object", -1, {"update", "read", "none", "read", "update", "read"}},
        // The phase still toggles during a readout, so the cadence shifts by one call.
        {"readout on the first call", 0, {"none", "read", "update", "read", "none", "read"}},
        {"readout on a read call", 1, {"update", "none", "none", "read", "update", "read"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        base = std::make_unique<TestCamera>();
        base->usbtype = ZORVEX_USBTYPE_WINUSB;
        base->intinep = bulkInPipe;
        base->targetTEMP = TARGET;
        record().qcam = base.get();
        std::vector<std::string> actions;
        for (int call = 0; call < int(row.actions.size()); ++call) {
            base->isreadingout = call == row.readingOutCall ? 1 : 0;
            actions.push_back(step());
        }
        EXPECT_EQ(actions, row.actions);
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|ControlCamTemp|ControlCamTemp"));
}

TEST_F(Cooler, ReadPhaseConvertsTheSensorValue) {
    EXPECT_EQ(step(), "update");
    EXPECT_EQ(step(), "read");
    EXPECT_DOUBLE_EQ(base->currentmV, 300 * 1.024);
    EXPECT_DOUBLE_EQ(base->currentTEMP, ZRVCAM::mVToDegree(300 * 1.024));
    in->setIdleAnswer({0x00, 0xFF, 0x38, 0x00});  // raw -200
    step();
    EXPECT_EQ(step(), "read");
    EXPECT_DOUBLE_EQ(base->currentmV, -200 * 1.024);
}

// Kp 1, Ti 4, Td 2: A = 2.5, C = 0.5, B = 2 for large errors, 0.5 within +-10 mV.
TEST_F(Cooler, IncrementalUpdateAndClamps) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double e, kp, ti, pwm, maxpwm;
        double expected;  // drive kept
        uint8_t sent;
    } rows[] = {
        {"+10 mV is small", 10, 1, 4, 100, 255, 100 + 25 - 0.5 * 4 + 0.5 * 3, 124},
        {"-10 mV is small", -10, 1, 4, 100, 255, 100 - 25 - 0.5 * 4 + 0.5 * 3, 74},
        {"+11 mV is large", 11, 1, 4, 100, 255, 100 + 27.5 - 2 * 4 + 0.5 * 3, 121},
        {"-11 mV is large", -11, 1, 4, 100, 255, 100 - 27.5 - 2 * 4 + 0.5 * 3, 66},
        {"above maxpwm", 11, 1, 4, 250, 255, 255, 255},
        {"a lower maxpwm", 11, 1, 4, 250, 200, 200, 200},
        {"negative is kept as 0", -11, 1, 4, 0, 255, 0, 0},
        // Non-positive integral time from a model: the integral term is dropped.
        {"Ti 0", 11, 1, 0, 100, 255, 100 + 11 * 1.5 - 2 * 4 + 0.5 * 3, 110},
        // inf * e - inf * e1 is NaN: sent and kept as 0.
        {"non-finite drive", 11, inf, 4, 100, 255, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        base->tempreadphase = 1;  // the next call updates
        base->pidupdatephase = 1;
        base->pidKp = row.kp;
        base->pidTi = row.ti;
        base->pidTd = 2;
        base->pidlasterror = 4;
        base->pidpreverror = 3;
        base->currentPWM = row.pwm;
        error(row.e);
        ASSERT_EQ(step(row.maxpwm), "update");
        EXPECT_DOUBLE_EQ(base->currentPWM, row.expected);
        EXPECT_EQ(lastCommand(), (Bytes{0x01, row.sent, uint8_t(row.sent != 0 ? 0x81 : 0x01)}));
        EXPECT_EQ(base->piderror, row.e);
        EXPECT_EQ(base->pidlasterror, row.e);
        EXPECT_EQ(base->pidpreverror, 4);
    }
}

TEST_F(Cooler, IntegralTimeMustBePositive) {
    EXPECT_EQ(base->TestPIDParas(usb, 3, 5, 0.5), 0u);
    for (double ti : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(base->TestPIDParas(usb, 9, ti, 9), ZORVEX_ERROR) << ti;
        EXPECT_EQ(base->pidKp, 3);
        EXPECT_EQ(base->pidTi, 5);
        EXPECT_EQ(base->pidTd, 0.5);
    }
}

TEST_F(Cooler, StatusPacket) {
    in->setIdleAnswer({0x09, 0xFF, 0x38, 77});
    double temperature = 0, pwm = 0;
    EXPECT_EQ(base->ReadCoolerStatus(usb, &temperature, &pwm), 0u);
    EXPECT_EQ(pwm, 77);
    EXPECT_DOUBLE_EQ(temperature, ZRVCAM::mVToDegree(-200 * 1.024));
    const std::vector<sim::LogEntry> reads = device->log().entries(Kind::BulkIn);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].endpoint, bulkInPipe);

    device->faults().failBulk(bulkInPipe);
    EXPECT_EQ(base->ReadCoolerStatus(usb, &temperature, &pwm), ZORVEX_ERROR);
    EXPECT_EQ(base->ReadCoolerStatus(usb, nullptr, nullptr), 0u);
}

}  // namespace

// The camera-side cooler and filter wheel of the full-frame cameras, the
// K45's climate readings, and a long exposure on a sped-up clock delivering
// its frame.
#include "FullFrameFixture.h"
#include "cameras/usb3/ZRVG3K45BASE.h"

namespace {

using namespace fullframe;

class FullFrameAccessoriesLargeSensor : public FullFrame {};

TEST_F(FullFrameAccessoriesLargeSensor, CoolerRegulatesAndWheelMoves) {
    ASSERT_NO_FATAL_FAILURE(openIn(K45, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(expectCoolerReaches(-10.0));
    expectWheelMovesTo('5', false);
}

// The camera has humidity and pressure sensors, but the model does not
// report them: nothing asks for them and both readings fail with 0.0. Once
// the sensors are known (as for a model that reports them) the readings
// come from the camera.
TEST_F(FullFrameAccessoriesLargeSensor, HumidityAndPressureOnlyFromKnownSensors) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K45.type));
    ASSERT_EQ(InitZORVEX(h), 0u);
    for (const sim::LogEntry& e : controls(0xD5)) {
        EXPECT_TRUE(e.index != 1 && e.index != 2 && e.index != 7 && e.index != 8) << "item " << e.index;
    }
    double humidity = 55, pressure = 1000;
    EXPECT_EQ(GetZORVEXHumidity(h, &humidity), ZORVEX_ERROR);
    EXPECT_EQ(GetZORVEXPressure(h, &pressure), ZORVEX_ERROR);
    EXPECT_EQ(humidity, 0.0);
    EXPECT_EQ(pressure, 0.0);

    auto& camera = dynamic_cast<ZRVG3K45BASE&>(*record().qcam.load());
    camera.hasHumiditySensor = camera.hasPressureSensor = 1;
    EXPECT_EQ(GetZORVEXHumidity(h, &humidity), 0u);
    EXPECT_EQ(GetZORVEXPressure(h, &pressure), 0u);
    EXPECT_DOUBLE_EQ(humidity, 46.6);
    EXPECT_DOUBLE_EQ(pressure, 1013.3);
    EXPECT_TRUE(log.contains("ZORVEX|ZRVG3K45BASE|GetChipPressure|has sensor|pressure is"));
}

// Ten seconds: whole frame periods pass in the FPGA (sleep frames, long
// flag, amplifier), then the shot comes out of the DDR.
TEST_F(FullFrameAccessoriesLargeSensor, LongSingleExposureOnTheK76) {
    ASSERT_NO_FATAL_FAILURE(openIn(K76PRO, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXResolution(h, 100, 200, 64, 32), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 10e6), 0u);
    device->log().clear();
    platform::clock::setScale(50);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    const sim::Usb3Registers regs = simcam->registers();
    EXPECT_EQ(std::vector<uint8_t>({regs.fpga[54], regs.fpga[8], regs.fpga[56], regs.fpga[57]}),
              std::vector<uint8_t>({1, 1, 0, 47}));
    // The read of the large frame on a slower clock: a starved test would
    // otherwise pass the read's deadline before the DDR is emptied.
    platform::clock::setScale(5);
    Picture p;
    ASSERT_EQ(readFrame(Path::Single, &p), 0u);
    // 47 whole periods of a frame stretched from 4256 to 4336 lines: 10 s
    // within a line per period.
    EXPECT_NEAR(simcam->framePeriodUs(), 47 * 4336 * 1840 / 37.5, 1);
    expectImage(p, Path::Single, 16, 1, 100 - LEFT, 200 - TOP);

    // A shot that never fills the DDR by the deadline is no frame (not zeros).
    sim::Usb3Camera::DdrFaults stuck;
    stuck.levelFixed = 0;
    simcam->setDdrFaults(stuck);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 2000), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(readFrame(Path::Single, &p), ZORVEX_ERROR);
}

}  // namespace

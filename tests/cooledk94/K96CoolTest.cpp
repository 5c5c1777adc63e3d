// What the cooled 1920 x 1080 cameras do beyond the all-types table: their
// exposure arithmetic and its FPGA timing in live mode, the sensor's gain,
// black level and window registers, the depth byte, the unbinned region
// check, the camera-side cooler and filter wheel.
#include <cmath>

#include "cameras/usb3/ZRVG3K96COOLBASE.h"
#include "tests/cooledk94/CooledDdrFixture.h"

namespace {

using namespace cooledk94;

constexpr uint16_t REG_SHUTTER = 0x3020;
constexpr uint16_t TIMING_BANK = 1;

class K96Cool : public CooledDdr {
protected:

    // The shutter line as the three writes since the log was cleared carry
    // it (in the exposure bank).
    uint32_t shutter() const {
        uint32_t value = 0;
        int found = 0;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            if (e.index < REG_SHUTTER || e.index > REG_SHUTTER + 2 || e.data.size() != 1) continue;
            EXPECT_EQ(e.value, TIMING_BANK);
            value |= uint32_t(e.data[0]) << (8 * (e.index - REG_SHUTTER));
            ++found;
        }
        EXPECT_EQ(found, 3);
        return value;
    }
};

struct ExposureRow {
    double microseconds;
    double ampv;  // CONTROL_AMPV
    uint32_t vmax, shs;
    uint32_t ampvOn;
};

// SuperSpeed, 16 bits, traffic 40: a line of 4256 clocks of 1/75 us; the
// whole sensor makes a frame of 1144 lines. A live exposure change
// programs the FPGA at once.
TEST_P(K96Cool, LiveExposureTimingReachesTheFpga) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 40), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 1920, 1080}));
    const ExposureRow rows[] = {
        {1000, 0, 1144, 1126, 0},
        {1000000, 0, 17632, 10, 1},
        {1000000, 1, 17632, 10, 1},
        {1000000, 2, 17632, 10, 0},  // the setting keeps the amplifier on during a long frame
    };
    for (const ExposureRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.microseconds << " us, AMPV " << r.ampv);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_AMPV, r.ampv), 0u);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.microseconds), 0u);
        EXPECT_EQ(fpga(HMAX, 4), 4256u);
        EXPECT_EQ(fpga(VMAX, 4), r.vmax);
        EXPECT_EQ(shutter(), r.shs);
        EXPECT_EQ(fpga(AMPV), r.ampvOn);
        EXPECT_EQ(fpgaWrites(43), std::vector<uint16_t>{0x1F});
        EXPECT_EQ(fpgaWrites(44), std::vector<uint16_t>{0x40});
        EXPECT_EQ(fpgaWrites(38), std::vector<uint16_t>{uint16_t(r.vmax <= 8000 ? 3 : 2)});
        EXPECT_EQ(fpgaWrites(35), (std::vector<uint16_t>{0, 1})) << "the run stops and starts again";
        if (r.vmax > 1154) {
            EXPECT_EQ(ampvStart(), 1144u);
            EXPECT_EQ(ampvEnd(), 17622u);
        }
    }
    // The begin writes the DDR frame size word instead of the live one.
    device->log().clear();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    EXPECT_EQ(fpgaWrites(43).back(), 0x08);
    EXPECT_EQ(fpgaWrites(44).back(), 0x00);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// In single-frame mode the timing waits for the begin.
TEST_P(K96Cool, SingleExposureTimingWaitsForTheBegin) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    EXPECT_TRUE(fpgaWrites(22).empty());
    EXPECT_TRUE(fpgaWrites(35).empty());
    const uint32_t begins = ExpZORVEXSingleFrame(h);
    EXPECT_TRUE(begins == 0 || begins == ZORVEX_READ_DIRECTLY) << begins;
    EXPECT_EQ(fpga(35), 1u);
    EXPECT_EQ(fpgaWrites(43).back(), 0x08);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 0, 0), 0);
}

struct GainRow {
    uint32_t bits;
    double gain;
    uint8_t conversion, value;
};

TEST_P(K96Cool, GainSwitchesTheConversionGainAbove32Steps) {
    const GainRow rows[] = {{16, 96, 0x01, 32}, {16, 99, 0x11, 15}, {8, 96, 0x00, 32}, {8, 300, 0x10, 82}};
    for (const GainRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits, gain " << r.gain);
        ASSERT_EQ(SetZORVEXBitsMode(h, r.bits), 0u);
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        const auto writes = controls(SENSOR_WRITE);
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].index, 0x3009);
        EXPECT_EQ(writes[0].data, Bytes{r.conversion});
        EXPECT_EQ(writes[1].index, 0x3014);
        EXPECT_EQ(writes[1].data, Bytes{r.value});
    }
}

TEST_P(K96Cool, OffsetHighByteFirst) {
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 300), 0u);
    const auto writes = controls(SENSOR_WRITE);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].index, 0x300B);
    EXPECT_EQ(writes[0].data, Bytes{0x01});
    EXPECT_EQ(writes[1].index, 0x300A);
    EXPECT_EQ(writes[1].data, Bytes{0x2C});
}

// The depth byte says 16 or 8 bits; 12, no depth of the camera's, is
// refused and sends nothing.
TEST_P(K96Cool, DepthByte) {
    for (uint32_t bits : {16u, 8u}) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXBitsMode(h, bits), 0u);
        ASSERT_FALSE(controls(0xD1).empty());
        EXPECT_EQ(controls(0xD1).back().data, Bytes{uint8_t(bits == 16 ? 1 : 0)}) << bits;
    }
    device->log().clear();
    EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
    EXPECT_TRUE(controls(0xD1).empty());
}

// The live frame is 4 columns wider than its window, or 8 when the region's
// width is a multiple of 8; 32 rows higher.
TEST_P(K96Cool, LiveFrameWidthsThreaded) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    for (uint32_t width : {100u, 96u}) {
        ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {8, 6, width, 40}));
        EXPECT_EQ(record().qcam->chipoutputsizex, 104u) << width;
        EXPECT_EQ(record().qcam->chipoutputsizey, 72u);
        EXPECT_EQ(simcam->layout().cols, 104u);
    }
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    EXPECT_GE(expectSensor(p, 1, 8, 6), 0);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// The region is checked unbinned: at 2x2 one that fits the chip only while
// binned is refused and changes nothing.
TEST_P(K96Cool, RegionTooLargeOnceUnbinnedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {10, 10, 200, 100}));
    device->log().clear();
    EXPECT_EQ(SetZORVEXResolution(h, 0, 0, 1000, 500), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXResolution(h, 500, 0, 461, 100), ZORVEX_ERROR);
    EXPECT_TRUE(controls(SENSOR_WRITE).empty());
    Region a{};
    ASSERT_EQ(GetZORVEXEffectiveArea(h, &a.x, &a.y, &a.xsize, &a.ysize), 0u);
    EXPECT_EQ(std::vector<uint32_t>({a.x, a.y, a.xsize, a.ysize}), std::vector<uint32_t>({10, 10, 200, 100}));
    EXPECT_EQ(SetZORVEXResolution(h, 500, 0, 460, 100), 0u);
}

// What tells the two models apart, and the DDR controls both share.
class K96CoolEachModel : public K96Cool {};

TEST_P(K96CoolEachModel, ColourAndDdrControls) {
    auto* cam = camera<ZRVG3K96COOLBASE>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetApproxDDRTarget(h), 0u);
    EXPECT_EQ(cam->IsChipHasFunction(CONTROL_DDRLIMIT), ZORVEX_ERROR);
    EXPECT_EQ(cam->IsChipHasFunction(CONTROL_DDRBUFFERCAP), ZORVEX_ERROR);
    EXPECT_EQ(cam->IsChipHasFunction(CONTROL_DDR), 0u);
    EXPECT_EQ(cam->GetDDR(h), 1u);
    const bool colour = GetParam() == 4029;
    EXPECT_EQ(cam->IsChipHasFunction(CAM_BAYERTYPE), colour ? 1u : ZORVEX_ERROR);
    EXPECT_EQ(cam->IsChipHasFunction(CONTROL_WBRED), colour ? 0u : ZORVEX_ERROR);
}

// The camera regulates by itself toward the target (clock sped up); the
// wheel on its port moves when told and reports where it stands.
TEST_P(K96Cool, CoolerAndFilterWheel) {
    ASSERT_NO_FATAL_FAILURE(expectCoolerReaches(-10.0));
    expectWheelMovesTo('4', true);
}

INSTANTIATE_TEST_SUITE_P(Colour, K96Cool, testing::Values(4029u), typeName);
INSTANTIATE_TEST_SUITE_P(Models, K96CoolEachModel, testing::Values(4028u, 4029u), typeName);

}  // namespace

// The cooled camera on the 1280 x 960 sensor: the exposure arithmetic
// written both to the FPGA and to the sensor (the sensor's timing writes
// carry the amplifier flag), the live timing at every exposure change and
// the value its starts write to FPGA 43/44, black level and clamped gain,
// control availability.
#include <algorithm>

#include "cameras/usb3/ZRVG3K25COOLBASE.h"
#include "tests/cooledddr/CooledFixture.h"

namespace {

using namespace cooledddr;

class K25Cool : public CooledCamera {
protected:
    void SetUp() override {
        CooledCamera::SetUp();
        significantBits = 12;
    }
    void openK25C() { ASSERT_NO_FATAL_FAILURE(openCamera(4023, "ZRVK25C-")); }
    ZRVG3K25COOLBASE* cam() const { return camera<ZRVG3K25COOLBASE>(); }
};

struct ExposureRow {
    const char* name;
    bool superspeed;
    uint32_t bits;
    double ampv, us;
    uint32_t hmax, vmax, shs;
    uint32_t windowFrom, windowTo;  // amplifier window (0, 0: none)
    uint8_t amplifier;              // FPGA 8 and the wValue of the timing writes
};

constexpr uint32_t NO_WINDOW = 0;

// Full frame (vmax_ref 992), traffic 30, single mode. From 1 s on the line
// is 2400 counts longer and the amplifier window opens; past the 20-bit
// frame counter the line stretches and the firmware gets its block.
const ExposureRow EXPOSURES[] = {
    {"SuperSpeed 8 bits 10 ms", true, 8, 0, 10000, 3445, 992, 527, NO_WINDOW, NO_WINDOW, 0},
    {"slower link 16 bits 0.5 s", false, 16, 0, 5e5, 36520, 2190, 0, NO_WINDOW, NO_WINDOW, 0},
    {"2 s amplifier on", false, 16, 1, 2e6, 38920, 8221, 0, 992, 8211, 1},
    {"2 s amplifier off", false, 16, 2, 2e6, 38920, 8221, 0, 992, 8211, 0},
    {"300 s long mode", false, 16, 0, 300e6, 45776, 0xFFFFF, 0, 992, 0xFFFFF - 10, 1},
    {"10 us computed as 40 us", true, 8, 0, 10, 3445, 992, 990, NO_WINDOW, NO_WINDOW, 0},
};

TEST_F(K25Cool, ExposureArithmeticFpgaAndSensorTiming) {
    ASSERT_NO_FATAL_FAILURE(openK25C());
    ZRVG3K25COOLBASE* c = cam();
    ASSERT_EQ(c->vmax_ref, 992u);
    for (const ExposureRow& r : EXPOSURES) {
        SCOPED_TRACE(r.name);
        c->is_superspeed = r.superspeed ? 1 : 0;
        c->cambits = r.bits;
        c->usbtraffic = 30;
        c->camampv = r.ampv;
        c->SetFPGAAMPVStart(h, 0);
        c->SetFPGAAMPVEnd(h, 0);
        device->log().clear();
        ASSERT_EQ(c->SetChipExposeTime(h, r.us), 0u);
        EXPECT_EQ(c->camtime, std::max(r.us, 40.0));
        EXPECT_EQ(c->hmax, r.hmax);
        EXPECT_EQ(c->vmax, r.vmax);
        EXPECT_EQ(fpga(11), 1);
        EXPECT_EQ(fpga(30), 1) << "DDR flag";
        EXPECT_EQ(fpga(8), r.amplifier);
        EXPECT_EQ(fpgaWord({16, 17, 14, 15}), r.windowFrom);
        EXPECT_EQ(fpgaWord({12, 13, 9, 10}), r.windowTo);
        EXPECT_EQ(sensor(0x3018, 3), r.vmax);
        EXPECT_EQ(sensor(0x301B, 2), r.hmax);
        EXPECT_EQ(sensor(0x3020, 3), r.shs);
        for (uint16_t reg : {0x3018, 0x301A, 0x301B, 0x3020, 0x3022}) {
            ASSERT_EQ(sensorWrites(reg).size(), 1u) << reg;
            EXPECT_EQ(sensorWrites(reg)[0].value, r.amplifier) << reg;
        }
        EXPECT_EQ(sensorWrites(0x300A)[0].value, 0) << "black level and gain go with wValue 0";
        for (const auto& w : fpgaWrites()) EXPECT_NE(w.first, 35) << "no run sequence in single mode";
        const bool longMode = r.vmax == 0xFFFFF;
        ASSERT_EQ(controls(0xF0).size(), longMode ? 1u : 0u);
        if (longMode) {
            const sim::LogEntry block = controls(0xF0)[0];
            EXPECT_EQ(std::make_pair(block.value, block.index), std::make_pair(uint16_t(1), uint16_t(11)));
            EXPECT_EQ(block.data, (std::vector<uint8_t>{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0x00, 0x00, 0x00}));
            ASSERT_EQ(controls(0xF1).size(), 1u);
            EXPECT_EQ(controls(0xF1)[0].data, std::vector<uint8_t>{1});
        }
    }
}

// Live, every exposure change runs the FPGA's timing (43/44 at 8000); the
// starts write the same value there, so a live start and an exposure change
// never disagree. Live frames arrive whole.
TEST_F(K25Cool, LiveTimingAtEveryExposureChange) {
    ASSERT_NO_FATAL_FAILURE(openK25C());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {100, 80, 120, 64}));
    device->log().clear();
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    expectSensor(p, 1, 100, 80);
    for (double us : {5000.0, 2e6}) {
        SCOPED_TRACE(us);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, us), 0u);
        EXPECT_EQ(fpga(38), cam()->vmax <= 8000 ? 3 : 2);
        EXPECT_EQ(fpgaWord({22, 23, 24, 25}), cam()->vmax);
        EXPECT_EQ(fpgaWord({26, 27, 28, 29}), cam()->hmax);
        EXPECT_EQ(fpga(35), 1);
    }
    const Writes w = fpgaWrites();
    for (const auto& write : w) {
        if (write.first == 43 || write.first == 44) {
            EXPECT_EQ(write.second, write.first == 43 ? 31 : 64);
        }
    }
    EXPECT_GE(std::count(w.begin(), w.end(), std::make_pair(uint16_t(43), uint16_t(31))), 3);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Black level to 9 bits; gains switch to high conversion gain above 7; one
// above the control range (the table ends at 72) is refused and leaves the
// sensor's gain as it was.
TEST_F(K25Cool, BlackLevelAndGainInItsRange) {
    ASSERT_NO_FATAL_FAILURE(openK25C());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 300), 0u);
    EXPECT_EQ(sensor(0x300A, 2), 300u);
    struct Row {
        double gain;
        uint32_t answer, conversion, code;
    };
    for (const Row& r : {Row{5, 0, 0, 50}, Row{72, 0, 0x10, 720}, Row{500, ZORVEX_ERROR, 0x10, 720}}) {
        SCOPED_TRACE(r.gain);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), r.answer);
        EXPECT_EQ(sensor(0x3009, 1), r.conversion);
        EXPECT_EQ(sensor(0x3014, 2), r.code);
    }
}

TEST(K25CoolModel, Controls) {
    ZRVK25C cam;
    EXPECT_EQ(cam.fpgareg4344, 8000u);
    EXPECT_EQ(cam.IsChipHasFunction(CAM_BAYERTYPE), 1u);
    for (uint32_t c : {CAM_ISCOLOR, CONTROL_WBRED, CONTROL_COOLER, CONTROL_CFWORDER, CONTROL_DDR, CONTROL_AMPV}) {
        EXPECT_EQ(cam.IsChipHasFunction(c), 0u) << c;
    }
    for (uint32_t c : {CONTROL_VCAM, CONTROL_SPEED, CONTROL_LPMODE, CONTROL_DDRBUFFERCAP}) {
        EXPECT_EQ(cam.IsChipHasFunction(c), ZORVEX_ERROR) << c;
    }
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(cam.GetControlMinMaxStepValue(CONTROL_SPEED, &min, &max, &step), 0u) << "listed though not offered";
    ASSERT_EQ(cam.GetControlMinMaxStepValue(CONTROL_COOLER, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({-50, 50, 0.5}));
    ASSERT_EQ(cam.GetControlMinMaxStepValue(CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 72.0);
    EXPECT_EQ(cam.GetApproxDDRTarget(nullptr), 0u);
}

}  // namespace

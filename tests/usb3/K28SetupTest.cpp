// ZRVG3K28BASE and its four models: the colour and cooled split, exposure
// timing, readout window, depth and the first set-up, against the sensor
// registers the simulated camera decoded.
#include "Usb3Fixture.h"

namespace {

using namespace usb3test;

constexpr uint16_t TIMING = 2, WINDOW = 3, GAIN = 4;
constexpr uint32_t MODELS[] = {4001, 4002, 4004, 4005};

// The colour and cooled split of the four models; an id without limits is
// refused and the outputs stay untouched.
TEST(K28Models, ColourAndCooledSplit) {
    struct Row {
        uint32_t control;
        uint32_t answers[4];  // 4001, 4002, 4004, 4005
    };
    const Row rows[] = {
        {CONTROL_GAIN, {0, 0, 0, 0}},
        {CONTROL_ST4PORT, {0, 0, 0, 0}},
        {CAM_BIN2X2MODE, {0, 0, 0, 0}},
        {CAM_BIN3X3MODE, {FAILED, FAILED, FAILED, FAILED}},
        {CONTROL_SPEED, {FAILED, FAILED, FAILED, FAILED}},
        {CONTROL_WBRED, {FAILED, 0, FAILED, 0}},
        {CAM_ISCOLOR, {FAILED, 0, FAILED, 0}},
        {CAM_BAYERTYPE, {FAILED, 4, FAILED, 4}},
        {CONTROL_COOLER, {FAILED, FAILED, 0, 0}},
        {CAM_GPSON, {FAILED, FAILED, 0, 0}},
        {CONTROL_CFWSLOTSNUM, {FAILED, FAILED, 0, 0}},
        {CONTROL_DDR, {FAILED, FAILED, FAILED, FAILED}},
    };
    test::LogCapture log;
    for (int m = 0; m < 4; ++m) {
        std::unique_ptr<ZRVG3K28BASE> cam = makeModel(MODELS[m]);
        cam->camtype = static_cast<int32_t>(MODELS[m]);
        for (const Row& r : rows) EXPECT_EQ(cam->IsChipHasFunction(r.control), r.answers[m]) << MODELS[m] << " " << r.control;
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVK28C|IsChipHasFunction|IsChipHasFunction"));

    ZRVG3K28M cam;
    double min = 7, max = 7, step = 7;
    EXPECT_EQ(cam.GetControlMinMaxStepValue(CONTROL_SPEED, &min, &max, &step), FAILED);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({7, 7, 7}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|GetControlMinMaxStepValue|GetControlMinMaxStepValue"));
}

using K28Setup = Usb3Test;

struct Timing {
    const char* name;
    uint32_t traffic;
    double ampv;
    double exposure;
    uint32_t hmax, vmax, shs;
    bool block;
    Bytes firstAmplifier, lastAmplifier;
};

// Live, SuperSpeed, 16 bits, full frame: line base 781, frame base 1249.
TEST_F(K28Setup, ExposureTimingOfTheSensor) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    ASSERT_EQ(cam->is_superspeed, 1);
    cam->SetStreamMode(handle(), 1);
    cam->cambits = 16;
    ASSERT_EQ(cam->SetChipResolution(handle(), 0, 0, 1920, 1200), 0u);
    EXPECT_EQ(cam->hmax_ref, 781u);
    EXPECT_EQ(cam->vmax_ref, 1249u);
    const Timing rows[] = {
        {"10 ms", 50, 0, 10000, 4781, 1249, 1092, false, {0}, {0}},
        {"1 s: stretched frame", 50, 0, 1e6, 4781, 15697, 10, true, {0}, {1}},
        {"100 s: long exposure", 50, 0, 1e8, 7152, 0xFFFFF, 10, true, {0}, {1}},
        {"long with the line at its floor", 0, 0, 11e6, 924, 0xFFFFF, 155717, true, {0}, {1}},
        {"amplifier on", 50, 1.0, 1e8, 7152, 0xFFFFF, 10, true, {1}, {1}},
        {"amplifier off", 50, 2.0, 1e8, 7152, 0xFFFFF, 10, true, {0}, {0}},
    };
    for (const Timing& r : rows) {
        SCOPED_TRACE(r.name);
        cam->usbtraffic = r.traffic;
        cam->camampv = r.ampv;
        driver->log().clear();
        EXPECT_EQ(cam->SetChipExposeTime(handle(), r.exposure), 0u);
        EXPECT_EQ(cam->isexposureupdate.load(), 1);
        EXPECT_EQ(sensor(TIMING, 0x17, 3), r.vmax);
        EXPECT_EQ(sensor(TIMING, 0x1A, 2), r.hmax);
        EXPECT_EQ(sensor(TIMING, 0x9A, 3), r.shs);
        const std::vector<sim::LogEntry> amplifier = controls(0xF1);
        ASSERT_EQ(amplifier.size(), 2u);
        EXPECT_EQ(amplifier[0].data, r.firstAmplifier);
        EXPECT_EQ(amplifier[1].data, r.lastAmplifier);
        const std::vector<sim::LogEntry> block = controls(0xF0);
        ASSERT_EQ(block.size(), r.block ? 1u : 0u);
        if (r.block) {
            const uint32_t n = r.vmax - 1024;
            EXPECT_EQ(block[0].data, (Bytes{uint8_t(n >> 8), uint8_t(n), uint8_t(n >> 24), uint8_t(n >> 16), 0x10, 0, 0, 0}));
        }
        // Held, clocked, then released at the shutter's top register.
        const std::vector<sim::LogEntry> hold = controls(0xD0);
        ASSERT_EQ(hold.size(), 2u);
        EXPECT_EQ(hold[0].data, Bytes{0});
        EXPECT_EQ(hold[1].value, 2);
        EXPECT_EQ(hold[1].index, 0x9C);
        EXPECT_EQ(hold[1].data, Bytes{1});
        EXPECT_EQ(controls(0xC8).at(0).data, Bytes{1});
        // The camera's frame lasts vmax lines of hmax clocks.
        EXPECT_DOUBLE_EQ(simcam->framePeriodUs(), double(r.vmax) * r.hmax / 75);
    }
    const std::vector<sim::LogEntry> block = controls(0xF0);
    EXPECT_EQ(block.at(0).data, (Bytes{0xFB, 0xFF, 0x00, 0x0F, 0x10, 0, 0, 0}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|SetChipExposeTime|hmax_min = 0x39c;"));
}

TEST_F(K28Setup, ReadoutWindowFollowsTheStreamMode) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    cam->cambits = 8;
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 1921, 100), FAILED) << "one column past the image";
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 1190, 100, 11), FAILED) << "one row past the image";
    EXPECT_EQ(cam->SetChipResolution(handle(), 0xFFFFFFF0u, 0, 0x20, 10), FAILED) << "no wrap-around";
    EXPECT_TRUE(controls(0xB8).empty());

    // Single: the whole chip; the region is cut from it below the lead rows.
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 1100, 100, 100), 0u);
    EXPECT_EQ(cam->chipoutputsizex, 1936u);
    EXPECT_EQ(cam->chipoutputsizey, 1211u);
    EXPECT_EQ(cam->roiystart, 1111u);
    EXPECT_EQ(cam->roiysize, 100u);
    EXPECT_EQ(cam->hmax_ref, 448u);
    EXPECT_EQ(cam->vmax_ref, 1249u);
    EXPECT_EQ(cam->isresolutionupdate.load(), 1);

    // Live: a window around the region, starting on a multiple of 8 and
    // ending at the region's end rounded up; the region lies inside it.
    cam->SetStreamMode(handle(), 1);
    EXPECT_EQ(cam->SetChipResolution(handle(), 10, 10, 100, 100), 0u);
    EXPECT_EQ(cam->chipoutputsizex, 120u);
    EXPECT_EQ(cam->chipoutputsizey, 115u);
    EXPECT_EQ(cam->roixstart, 2u);
    EXPECT_EQ(cam->roiystart, 13u);
    EXPECT_EQ(sensor(WINDOW, 27, 1), 3u);
    EXPECT_EQ(sensor(WINDOW, 28, 2), 8u);
    EXPECT_EQ(sensor(WINDOW, 30, 2), 8u);
    EXPECT_EQ(sensor(WINDOW, 32, 2), 120u);
    EXPECT_EQ(sensor(WINDOW, 34, 2), 104u);
    const sim::Usb3FrameLayout layout = simcam->layout();
    EXPECT_EQ(layout.cols, 120u);
    EXPECT_EQ(layout.rows, 115u);

    // Binned: the region is in binned pixels.
    cam->camxbin = cam->camybin = 2;
    EXPECT_EQ(cam->SetChipResolution(handle(), 5, 5, 100, 50), 0u);
    EXPECT_EQ(cam->roixsize, 200u);
    EXPECT_EQ(cam->camx, 100u);
    EXPECT_EQ(cam->chipoutputsizex, 224u);
    EXPECT_EQ(cam->chipoutputsizey, 104u + 11);
    EXPECT_EQ(sensor(WINDOW, 28, 2), 8u);
    EXPECT_EQ(cam->SetChipResolution(handle(), 0, 0, 961, 10), FAILED) << "1922 unbinned columns";
    uint32_t area[4];
    cam->GetEffectiveArea(&area[0], &area[1], &area[2], &area[3]);
    EXPECT_EQ(std::vector<uint32_t>(area, area + 4), (std::vector<uint32_t>{5, 5, 100, 50}));
}

TEST_F(K28Setup, LineBaseFollowsBusSpeedAndDepth) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    struct Row {
        uint8_t superspeed;
        uint32_t bits;
        uint32_t hmax;
    };
    for (const Row& r : {Row{1, 8, 448}, Row{1, 16, 781}, Row{0, 8, 3324}, Row{0, 16, 7296}}) {
        cam->is_superspeed = r.superspeed;
        cam->cambits = r.bits;
        cam->SetChipResolution(handle(), 0, 0, 640, 480);
        EXPECT_EQ(cam->hmax_ref, r.hmax) << int(r.superspeed) << " " << r.bits;
    }
}

TEST_F(K28Setup, DepthGainAndOffset) {
    ASSERT_NO_FATAL_FAILURE(plug(4001));
    cam->SetStreamMode(handle(), 1);
    cam->SetChipResolution(handle(), 10, 10, 100, 100);
    driver->log().clear();
    EXPECT_EQ(cam->SetChipBitsMode(handle(), 16), 0u);
    EXPECT_EQ(cam->chipoutputbits, 12u);
    EXPECT_EQ(cam->cambits, 16u);
    EXPECT_EQ(cam->outputbits, 12.0);
    EXPECT_EQ(cam->isbitsupdate.load(), 1);
    EXPECT_EQ(sensor(TIMING, 0x95, 1), 0u);
    EXPECT_EQ(sensor(TIMING, 0x94, 1), 16u);
    EXPECT_EQ(controls(0xD1).at(0).data, Bytes{1});
    EXPECT_EQ(simcam->registers().depthFlag, 1);
    EXPECT_EQ(cam->chipoutputsizex, 120u) << "the last region set up again";
    EXPECT_EQ(cam->hmax_ref, 781u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|SetChipBitsMode|16bits mode"));

    log.clear();
    EXPECT_EQ(cam->SetChipBitsMode(handle(), 12), 0u) << "anything but 16 is 8 bits";
    EXPECT_EQ(cam->chipoutputbits, 8u);
    EXPECT_EQ(cam->cambits, 8u);
    EXPECT_EQ(sensor(TIMING, 0x95, 1), 4u);
    EXPECT_EQ(sensor(TIMING, 0x94, 1), 12u);
    EXPECT_EQ(simcam->registers().depthFlag, 0);
    EXPECT_FALSE(log.contains("8bits mode"));

    EXPECT_EQ(cam->SetChipGain(handle(), 300.9), 0u);
    EXPECT_EQ(sensor(GAIN, 4, 2), 300u);
    EXPECT_EQ(cam->isgainupdate.load(), 1);
    EXPECT_EQ(cam->SetChipOffset(handle(), 511), 0u);
    EXPECT_EQ(sensor(GAIN, 88, 2), 511u);
    EXPECT_EQ(cam->isoffsetupdate.load(), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|SetChipGain|camgain 300.900000"));

    // A failed depth flag is logged; the window is set up all the same.
    driver->faults().stallControl(0xD1, 1);
    EXPECT_EQ(cam->SetChipBitsMode(handle(), 8), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|SetChipBitsMode|SetChipBitsMode"));
}

// What each model sends at its first set-up after the last FPGA write:
// the colour models their white balance, the cooled ones manual power 0.
struct FirstSetUp {
    uint32_t type;
    std::vector<uint8_t> tail;
};

void PrintTo(const FirstSetUp& r, std::ostream* os) { *os << r.type; }

class K28FirstSetUp : public Usb3Test, public testing::WithParamInterface<FirstSetUp> {};

TEST_P(K28FirstSetUp, SendsTheModelsSettings) {
    const FirstSetUp& r = GetParam();
    ASSERT_NO_FATAL_FAILURE(plug(r.type));
    ASSERT_EQ(cam->InitChipRegs(handle()), 0u);
    std::vector<uint8_t> requests;
    for (const sim::LogEntry& e : driver->log().entries(sim::LogEntry::Kind::Control)) requests.push_back(e.request);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), 0xD0);
    const auto lastFpga = std::find(requests.rbegin(), requests.rend(), 0xB9).base();
    EXPECT_EQ(std::vector<uint8_t>(lastFpga, requests.end()), r.tail);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 0xD1), 1);
    // Single mode, 16 bits, the whole chip, timing programmed.
    EXPECT_EQ(cam->cambits, 16u);
    EXPECT_EQ(cam->chipoutputbits, 12u);
    EXPECT_EQ(cam->chipoutputsizex, 1936u);
    EXPECT_EQ(sensor(WINDOW, 32, 2), 1936u);
    EXPECT_EQ(sensor(TIMING, 0x1A, 2), 50u * 80 + 781);
    EXPECT_EQ(sensor(GAIN, 4, 2), 10u);
    if (!r.tail.empty() && r.tail.back() == 0xF4) {
        EXPECT_EQ(controls(0xF4).at(0).data, (Bytes{0, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, K28FirstSetUp,
                         testing::Values(FirstSetUp{4001, {}}, FirstSetUp{4002, {0xF7, 0xF5, 0xF8, 0xF6}},
                                         FirstSetUp{4004, {0xF4}},
                                         FirstSetUp{4005, {0xF7, 0xF5, 0xF8, 0xF6, 0xF4}}),
                         [](const testing::TestParamInfo<FirstSetUp>& info) { return std::to_string(info.param.type); });

TEST_F(K28Setup, SingleExposureRestartsTheSensorFrame) {
    ASSERT_NO_FATAL_FAILURE(open(4001));
    driver->log().clear();
    EXPECT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(record().Live.load(), 1);
    EXPECT_EQ(cam->flagquit.load(), 0);
    const std::vector<sim::LogEntry> standby = controls(0xB8);
    ASSERT_GE(standby.size(), 2u);
    const sim::LogEntry& sleep = standby[standby.size() - 2];
    const sim::LogEntry& wake = standby.back();
    EXPECT_EQ(sleep.value, 0x81);
    EXPECT_EQ(sleep.index, 512);
    EXPECT_EQ(sleep.data, Bytes{1});
    EXPECT_EQ(wake.index, 512);
    EXPECT_EQ(wake.data, Bytes{0});
    EXPECT_TRUE(log.hasLine(
        "ZORVEX|ZRVG3K28BASE|BeginSingleExposure|Single Capture Begin with Initial/Re-Initial asyn read thread"));

    driver->log().clear();
    EXPECT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_TRUE(controls(0xD0).empty()) << "the stream runs: only the restart";
    EXPECT_EQ(controls(0xB8).size(), 2u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|BeginSingleExposure|Signle Frame Capture Begin"));

    // The cancels leave the reader running; the next exposure runs the start branch again.
    EXPECT_EQ(cam->CancelExposing(handle()), 0u);
    EXPECT_EQ(cam->flagquit.load(), 1);
    EXPECT_EQ(record().Live.load(), 1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|CancelExposing|CancelExposing"));
    EXPECT_EQ(cam->CancelExposingAndReadout(handle()), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|CancelExposingAndReadout|CancelExposing"));
    driver->log().clear();
    EXPECT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    // The start, then hold and release of the exposure sent twice (traffic, exposure).
    EXPECT_EQ(controls(0xD0).size(), 5u);

    // A cancel arriving during the restart leaves one frame to drop.
    simcam->setVendorHandler(0xB8, [this](const sim::SetupPacket& s, uint8_t*) {
        if (s.value == 0x81 && s.index == 512) cam->flagquit = 1;
        return sim::ControlResult::ok(s.length);
    });
    cam->skipframes = 0;
    cam->isusbtrafficupdate = 0;
    EXPECT_EQ(cam->BeginSingleExposure(handle()), ZORVEX_READ_DIRECTLY);
    EXPECT_EQ(cam->skipframes.load(), 1);
    EXPECT_EQ(cam->isusbtrafficupdate.load(), 1);
}

TEST_F(K28Setup, FocusSettingOnlyStores) {
    ASSERT_NO_FATAL_FAILURE(plug(4005));
    cam->camxbin = cam->camybin = 2;
    EXPECT_EQ(cam->SetFocusSetting(handle(), 300, 200), 0u);
    EXPECT_EQ(cam->camx, 728u);
    EXPECT_EQ(cam->camy, 512u);
    EXPECT_EQ(cam->camxbin, 1u);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::Control), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3K28BASE|SetFocusSetting|SetFocusSetting focusCenterX=300 focusCenterY=200"));
}

// A failed request of a camera on the recovery list resets the device and
// is answered as done.
TEST_F(K28Setup, FailedRequestOfACooledModelResetsTheDevice) {
    ASSERT_NO_FATAL_FAILURE(plug(4004));
    driver->faults().stallControl(0xB8, 1);
    EXPECT_EQ(cam->SetWriteCMOS(handle(), 0, 0x0204, 1), 0u);
    EXPECT_EQ(driver->log().count(sim::LogEntry::Kind::PortReset), 1u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|vendErrorRecovery|run recovery"));
    // The camera keeps its registers over the reset.
    cam->SetChipGain(handle(), 42);
    EXPECT_EQ(sensor(GAIN, 4, 2), 42u);
}

}  // namespace

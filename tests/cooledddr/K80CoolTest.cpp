// The cooled cameras on the 3056 x 2048 sensor: the exposure arithmetic and
// the FPGA timing it writes, the stream-mode switch, the single start into
// the DDR memory and its read right after live frames or beside callers of
// the stream lock, control availability by model, the cooler and the filter
// wheel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "cameras/usb3/ZRVG3K80COOLModels.h"
#include "tests/cooledddr/CooledFixture.h"
#include "tests/support/DdrLevelReads.h"

namespace {

using namespace cooledddr;

constexpr uint32_t FULL_W = 3056, FULL_H = 2048;

class K80CoolLargeSensor : public CooledCamera {
protected:
    void SetUp() override {
        CooledCamera::SetUp();
        significantBits = 14;
    }
    void openK80M() { ASSERT_NO_FATAL_FAILURE(openCamera(4010, "ZRVK80M-")); }
    ZRVG3K80COOLBASE* cam() const { return camera<ZRVG3K80COOLBASE>(); }
    uint32_t ampvStart() const { return fpgaWord({16, 17, 14, 15}); }
    uint32_t ampvEnd() const { return fpgaWord({12, 13, 9, 10}); }
};

struct K80ExposureRow {
    const char* name;
    bool live, superspeed;
    uint32_t bits, traffic;
    double ampv, us;
    uint32_t hmax, vmax, shs;
    uint8_t clock;              // FPGA 11
    int reg38;                  // live only (-1: no run sequence)
    uint32_t windowFrom, windowTo;  // amplifier window (0, 0: none)
    uint8_t amplifier;          // FPGA 8
};

// The full frame has vmax_ref 2111 in both modes. Live the run sequence
// follows each exposure; single it does not. A frame longer than 8000 lines
// runs with register 38 at 2.
const K80ExposureRow K80_EXPOSURES[] = {
    {"live 8 bits 10 ms", true, true, 8, 50, 0, 10000, 4504, 2111, 1999, 1, 3, 0, 0, 0},
    {"single 16 bits slower link 20 ms", false, false, 16, 50, 0, 20000, 11832, 2111, 2068, 2, -1, 0, 0, 0},
    {"single 16 bits slower link 1 s", false, false, 16, 50, 0, 1e6, 11832, 2122, 10, 2, -1, 2111, 2112, 1},
    {"live 1 s amplifier kept off", true, true, 8, 50, 2, 1e6, 4504, 11111, 10, 1, 2, 2111, 11101, 0},
    {"single 8 bits fast clock", false, true, 8, 0, 0, 20000, 504, 2111, 126, 1, -1, 0, 0, 0},
};

TEST_F(K80CoolLargeSensor, ExposureArithmeticAndFpgaTiming) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ZRVG3K80COOLBASE* c = cam();
    for (const K80ExposureRow& r : K80_EXPOSURES) {
        SCOPED_TRACE(r.name);
        c->streammode = r.live ? 1 : 0;
        c->is_superspeed = r.superspeed ? 1 : 0;
        c->cambits = r.bits;
        c->usbtraffic = r.traffic;
        c->camampv = r.ampv;
        ASSERT_EQ(c->SetChipResolution(h, 0, 0, FULL_W, FULL_H), 0u);
        ASSERT_EQ(c->vmax_ref, 2111u);
        c->SetFPGAAMPVStart(h, 0);
        c->SetFPGAAMPVEnd(h, 0);
        device->log().clear();
        ASSERT_EQ(c->SetChipExposeTime(h, r.us), 0u);
        EXPECT_EQ(c->hmax, r.hmax);
        EXPECT_EQ(c->vmax, r.vmax);
        EXPECT_EQ(sensor(0x3034, 3), r.shs);
        EXPECT_EQ(fpga(11), r.clock);
        EXPECT_EQ(fpga(30), 1) << "DDR on (live, camddr is 1 after init)";
        EXPECT_EQ(ampvStart(), r.windowFrom);
        EXPECT_EQ(ampvEnd(), r.windowTo);
        EXPECT_EQ(fpga(8), r.amplifier);
        if (r.reg38 < 0) {
            for (const auto& w : fpgaWrites()) EXPECT_NE(w.first, 35) << "no run sequence in single mode";
            EXPECT_TRUE(controls(0xD0).empty() && controls(0xF0).empty() && controls(0xF1).empty());
            continue;
        }
        EXPECT_EQ(fpga(38), r.reg38);
        EXPECT_EQ(fpgaWord({22, 23, 24, 25}), r.vmax);
        EXPECT_EQ(fpgaWord({26, 27, 28, 29}), r.hmax);
        EXPECT_EQ(fpgaWord({41, 42, 43, 44}), 8000u);
        const Writes w = fpgaWrites();
        const auto stop = std::find(w.begin(), w.end(), std::make_pair(uint16_t(35), uint16_t(0)));
        EXPECT_NE(std::find(stop, w.end(), std::make_pair(uint16_t(35), uint16_t(1))), w.end()) << "stop, then run";
    }
}

// The black level goes to the sensor unscaled at 16 bits; a gain above the
// control range (the tables end at 51) is refused and leaves the sensor's
// gain as it was, in both modes.
TEST_F(K80CoolLargeSensor, BlackLevelUnscaledAndGainHeldToItsRange) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 100), 0u);
    EXPECT_EQ(sensor(0x3015, 2), 100u);
    struct Row {
        double gain;
        uint8_t lp;
        uint32_t answer, mode, code;
    };
    for (const Row& r : {Row{10, 0, 0, 30, 70}, Row{51, 0, 0, 30, 480}, Row{1000, 0, ZORVEX_ERROR, 30, 480},
                         Row{30, 1, 0, 0, 300}, Row{1000, 1, ZORVEX_ERROR, 0, 300}}) {
        SCOPED_TRACE(r.gain);
        cam()->lpmode = r.lp;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), r.answer);
        EXPECT_EQ(sensor(0x301B, 1), r.mode);
        EXPECT_EQ(sensor(0x301F, 2), r.code);
    }
}

// Live mode turns the DDR off and takes the live depth; single mode turns it
// on, takes the single depth, exposes 0.5 s with the amplifier on and
// restarts the run.
TEST_F(K80CoolLargeSensor, StreamModeSwitch) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    EXPECT_EQ(cam()->camddr, 0);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_DDR), 0.0);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 8.0);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    EXPECT_EQ(cam()->camddr, 1);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_BITSMODE), 16.0);
    EXPECT_EQ(cam()->camtime, 500000.0);
    EXPECT_EQ(fpga(30), 1);
    EXPECT_EQ(fpga(8), 1);
    const Writes w = fpgaWrites();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(Writes(w.end() - 2, w.end()), (Writes{{35, 0}, {35, 1}}));
}

// A single start programs a DDR shot whatever was set before (amplifier on,
// wide-sample gain registers at 16 bits); the frame comes out of the DDR
// whole. The FPGA counts a 2 s frame (clock sped up).
TEST_F(K80CoolLargeSensor, LongSingleExposureFromTheDDR) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_AMPV, 2), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {2990, 2000, 66, 48}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 2e6), 0u);
    platform::clock::setScale(20);
    device->log().clear();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    EXPECT_EQ(cam()->camampv, 1.0);
    EXPECT_EQ(fpga(36), 1);
    EXPECT_EQ(fpga(30), 1);
    EXPECT_EQ(fpga(8), 1);
    EXPECT_EQ(fpgaWord({41, 42, 43, 44}), 0xFFFFFFFFu);
    EXPECT_EQ(fpgaWord({18, 19, 20, 21}), 0x40404040u);
    // The frame is the exposure and the 10 lines after the shutter line.
    const double lineUs = cam()->hmax * 0.04;
    EXPECT_NEAR(simcam->framePeriodUs(), 2e6 + 10 * lineUs, lineUs);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    EXPECT_EQ(p.width, 66u);
    EXPECT_EQ(p.height, 48u);
    expectSensor(p, 1, 2990, 2000);
}

// The stream reader still runs after live frames (stop and cancel leave it
// running); the switch to single mode stops it, so the DDR shot reaches the
// DDR read alone and the single frame is whole.
TEST_F(K80CoolLargeSensor, SingleFrameRightAfterLiveFramesIsWholeThreaded) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 40, 200, 120}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(readLive(&p), 0u);
        expectSensor(p, 1, 64, 40);
    }
    ASSERT_EQ(StopZORVEXLive(h), 0u);
    EXPECT_EQ(record().Live.load(), 1) << "the stop leaves the reader running";

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    EXPECT_EQ(record().Live.load(), 0);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 2, {100, 60, 150, 90}));
    // The clock stays at 1x: the read's deadline is platform time, and under
    // the thread sanitizer on a loaded machine the 13 MB shot takes seconds.
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    expectSensor(p, 2, 200, 120);
}

// A single read whose wait for the DDR keeps giving up for callers of the
// stream lock (a thread that switches debayering off every few
// milliseconds: it takes the lock and changes nothing) still ends by the one
// limit it began with, whether the callers come until it has ended or stop
// before: an attempt made again has what is left of that limit, not a new
// one. Judged by the camera's record of the level reads: an attempt made
// again just as the limit passes reads the level twice before it looks at
// the limit, and none comes after it.
constexpr double GIVE_UP_EXPOSURE_MS = 100, GIVE_UP_LIMIT_MS = 2000;
constexpr size_t READS_OF_ONE_LATE_ATTEMPT = 2;
constexpr auto CALLER_PAUSE = std::chrono::milliseconds(3);
// When the callers stop, in limits after the exposure: long after the read's
// end, or three quarters through its limit.
constexpr double CALLERS_FOR_LIMITS[] = {3, 0.75};

TEST_F(K80CoolLargeSensor, SingleReadEndsByItsOneLimitBesideCallersThreaded) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {64, 40, 200, 120}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, GIVE_UP_EXPOSURE_MS * 1000), 0u);
    ASSERT_EQ(exposeSingle(), 0u);  // the warm-up of the region
    Picture first;
    ASSERT_EQ(readSingle(&first), 0u);
    sim::Usb3Camera::DdrFaults faults;
    faults.levelCap = 5;  // below the frame's target: no frame comes
    simcam->setDdrFaults(faults);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, static_cast<uint32_t>(GIVE_UP_LIMIT_MS)), 0u);
    for (double limits : CALLERS_FOR_LIMITS) {
        SCOPED_TRACE(testing::Message() << "callers for " << limits << " limits");
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        log.clear();
        device->log().clear();
        const double callersEnd = platform::clock::nowMs() + GIVE_UP_EXPOSURE_MS + limits * GIVE_UP_LIMIT_MS;
        std::atomic<bool> reading{true};
        std::thread callers([&] {
            while (reading && platform::clock::nowMs() < callersEnd) {
                SetZORVEXDebayerOnOff(h, 0);
                std::this_thread::sleep_for(CALLER_PAUSE);
            }
        });
        Picture p;
        EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
        reading = false;
        callers.join();
        EXPECT_GT(log.count("the wait for the frame gives up"), 0u) << "no wait gave up for a caller";
        EXPECT_LE(test::levelReadsPastDeadline(device->log(), GIVE_UP_EXPOSURE_MS + GIVE_UP_LIMIT_MS),
                  READS_OF_ONE_LATE_ATTEMPT)
            << "the read went on past its limit";
    }
}

TEST_F(K80CoolLargeSensor, CoolerRegulatesTowardTheSetPoint) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    expectCoolerReaches(-20.0);
}

TEST_F(K80CoolLargeSensor, FilterWheelMove) {
    ASSERT_NO_FATAL_FAILURE(openK80M());
    expectWheelMovesTo('4', true);
}

// What the models tell apart by their type code, on the classes alone.
TEST(K80CoolModels, ControlsByModel) {
    struct Row {
        int32_t type;
        uint32_t bayer, colour, ddrLevel;
    };
    const uint32_t no = ZORVEX_ERROR;
    for (const Row& r : {Row{4010, no, no, 0}, Row{4011, 1, 0, 0}, Row{4049, no, no, no}}) {
        SCOPED_TRACE(r.type);
        ZRVK80M cam;
        cam.camtype = r.type;
        EXPECT_EQ(cam.IsChipHasFunction(CAM_BAYERTYPE), r.bayer);
        for (uint32_t c : {CONTROL_WBRED, CONTROL_WBBLUE, CONTROL_WBGREEN, CAM_ISCOLOR}) {
            EXPECT_EQ(cam.IsChipHasFunction(c), r.colour) << c;
        }
        EXPECT_EQ(cam.IsChipHasFunction(CONTROL_DDRBUFFERCAP), r.ddrLevel);
        EXPECT_EQ(cam.IsChipHasFunction(CONTROL_DDRLIMIT), r.ddrLevel);
        for (uint32_t c : {CONTROL_COOLER, CONTROL_CFWORDER, CONTROL_DDR, CONTROL_LPMODE, CONTROL_VCAM}) {
            EXPECT_EQ(cam.IsChipHasFunction(c), 0u) << c;
        }
        EXPECT_EQ(cam.IsChipHasFunction(CONTROL_SPEED), no);
        EXPECT_EQ(cam.GetApproxDDRTarget(nullptr), 12635u);
    }
    ZRVK80C cam;
    double min = 0, max = 0, step = 0;
    ASSERT_EQ(cam.GetControlMinMaxStepValue(CONTROL_COOLER, &min, &max, &step), 0u);
    EXPECT_EQ(std::vector<double>({min, max, step}), std::vector<double>({-50, 100, 0.5}));
    ASSERT_EQ(cam.GetControlMinMaxStepValue(CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 51.0);
    EXPECT_EQ(cam.GetControlMinMaxStepValue(CONTROL_SPEED, &min, &max, &step), no);
    EXPECT_EQ(cam.fpgareg4344, 4290u);
}

}  // namespace

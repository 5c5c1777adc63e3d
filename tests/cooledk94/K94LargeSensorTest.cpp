// What the cooled 4656 x 3522 cameras do beyond the all-types table: the
// exposure arithmetic, UpdateParameters sending only what changed, 16-bit
// sensor writes, the output enable around a single shot, white balance on
// the swapped requests, DDR single frames (after live frames, binned, long,
// after live with no stream-mode call), the GPS header, and the bounded
// waits of the cancels.
#include <atomic>
#include <thread>

#include "cameras/usb3/GPSFrameHeader.h"
#include "cameras/usb3/ZRVG3K94BASE.h"
#include "tests/cooledk94/CooledDdrFixture.h"

namespace {

using namespace cooledk94;

constexpr uint16_t OUTPUT_ENABLE = 142;
constexpr size_t GPS_AREA_ROWS = 11;

struct SingleRow {
    const char* name;
    uint32_t bits, bin;
    Region region;  // binned
    double us;
};

class K94 : public CooledDdr {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CooledDdr::SetUp());
        cam = camera<ZRVG3K94BASE>();
        ASSERT_NE(cam, nullptr);
    }

    // A 16-bit sensor register as the camera holds it.
    uint16_t sensor(uint16_t reg, uint16_t bank = 0) const { return simcam->registers().sensorWord(bank, reg); }

    // The sensor writes since the log was cleared, as (register, value) in order.
    std::vector<std::pair<uint16_t, uint16_t>> sensorWrites() const {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::LogEntry& e : controls(SENSOR_WRITE)) {
            EXPECT_EQ(e.data.size(), 2u) << "register " << e.index;
            if (e.data.size() == 2) out.emplace_back(e.index, uint16_t(e.data[0] | e.data[1] << 8));
        }
        return out;
    }

    size_t requestsSent() const {
        size_t n = 0;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::Control)) {
            if ((e.requestType & 0x80) == 0) ++n;
        }
        return n;
    }

    void clearChangeFlags() {
        for (auto* f : {&cam->isexposureupdate, &cam->isgainupdate, &cam->iswbupdate, &cam->isoffsetupdate,
                        &cam->isbitsupdate, &cam->isspeedupdate, &cam->isresolutionupdate, &cam->isusbtrafficupdate}) {
            *f = 0;
        }
    }

    Picture single() {
        Picture p;
        EXPECT_EQ(ExpZORVEXSingleFrame(h), ZORVEX_READ_DIRECTLY);
        EXPECT_EQ(readSingle(&p), 0u);
        return p;
    }

    // A row's depth, bin, region and exposure, as a capture program sets them.
    void setUpRow(const SingleRow& r) {
        ASSERT_NO_FATAL_FAILURE(setUp(r.bits, r.bin, r.region));
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
    }

    // The frame is the row's region, pixel by pixel.
    void expectRegion(const Picture& p, const SingleRow& r) {
        ASSERT_EQ(p.width, r.region.xsize);
        ASSERT_EQ(p.height, r.region.ysize);
        EXPECT_GE(expectSensor(p, r.bin, r.region.x * r.bin, r.region.y * r.bin), 0);
    }

    ZRVG3K94BASE* cam = nullptr;
};

class K94LargeSensor : public K94 {};

TEST_P(K94LargeSensor, ExposureArithmetic) {
    ASSERT_EQ(cam->is_superspeed, 1);
    // Live, 8 bits, DDR on, traffic 0; then the DDR off (its switch pauses).
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 4656, 3522}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 0), 0u);
    EXPECT_EQ(cam->hmax_ref, 780u);
    EXPECT_EQ(cam->vmax_ref, 3558u);
    EXPECT_EQ(cam->roixstart, 56u);
    platform::clock::setScale(100);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 0), 0u);
    EXPECT_EQ(cam->hmax_ref, 621u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_DDR, 1), 0u);
    platform::clock::setScale(1);

    // Single, 16 bits: the line is 1302 clocks of 0.04 us whatever the traffic
    // (kept for live video).
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 4656, 3522}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_USBTRAFFIC, 30), 0u);
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_USBTRAFFIC), 30.0);
    EXPECT_EQ(cam->sensorlines, 3556u);
    EXPECT_EQ(cam->chipoutputsizex, 4720u);
    EXPECT_EQ(cam->chipoutputsizey, 3556u);
    EXPECT_EQ(cam->vmax_ref, 3592u);
    EXPECT_EQ(cam->roixstart, 60u);
    EXPECT_EQ(cam->roiystart, 12u);
    struct Row {
        double us;
        uint32_t eleshutter, vmax;
    };
    // 80 us is the shortest exposure the range offers.
    for (const Row& r : {Row{1000, 3572, 3592}, Row{1000000, 4, 19201}, Row{80, 3590, 3592}}) {
        SCOPED_TRACE(r.us);
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, r.us), 0u);
        EXPECT_EQ(cam->hmax_ref, 1302u);
        EXPECT_EQ(cam->eleshutter, r.eleshutter);
        EXPECT_EQ(cam->vmax, r.vmax);
    }
    EXPECT_EQ(cam->camtime, 80.0) << "shorter exposures are 80 us";
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 1000000), 0u);
    EXPECT_EQ(cam->ampvstart, 8000u);
    EXPECT_EQ(cam->ampvend, 17201u);
    EXPECT_EQ(cam->ampvon, 1);

    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 100, 10}));
    EXPECT_EQ(cam->sensorlines, 50u);
}

// With no setter in between and the change flags clear, the second call
// sends nothing; a stored gain goes out with the next one.
TEST_P(K94LargeSensor, UpdateParametersSendsOnlyWhatChanged) {
    cam->UpdateParameters(h);
    clearChangeFlags();
    cam->UpdateParameters(h);
    device->log().clear();
    cam->UpdateParameters(h);
    EXPECT_EQ(requestsSent(), 0u);

    struct Row {
        double gain;
        uint16_t reg82, reg84;
    };
    for (const Row& r : {Row{300, 576, 256}, Row{310, 576, 266}, Row{580, 576, 554}, Row{100, 362, 256}}) {
        device->log().clear();
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_GAIN, r.gain), 0u);
        EXPECT_EQ(sensorWrites(), (std::vector<std::pair<uint16_t, uint16_t>>{{82, r.reg82}, {84, r.reg84}}))
            << r.gain;
    }
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 37.6), 0u);
    EXPECT_EQ(sensorWrites(), (std::vector<std::pair<uint16_t, uint16_t>>{{460, 37}, {716, 37}}));
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_OFFSET, 37.6), 0u);
    EXPECT_EQ(requestsSent(), 0u) << "the sent offset is the truncated one";
}

// Every sensor write carries two data bytes; in 12-bit read-out the mode
// registers 1 and 2 go to bank 1, and the depth change reloads the table,
// behind the exposure timed again for the new clock (register 45 := 0).
TEST_P(K94LargeSensor, SixteenBitSensorWrites) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    device->log().clear();
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    const auto writes = sensorWrites();
    ASSERT_GE(writes.size(), 507u);
    EXPECT_EQ(writes[0], (std::pair<uint16_t, uint16_t>{45, 0})) << "the exposure timed again first";
    EXPECT_EQ(writes[1], (std::pair<uint16_t, uint16_t>{10, 1})) << "then the table";
    EXPECT_EQ(sensor(1, 1), 0x32);
    EXPECT_EQ(sensor(2, 1), 3);
    EXPECT_EQ(fpga(2), 1u);
    EXPECT_EQ(fpga(11), 1u) << "0.04 us clock";
    EXPECT_EQ(cam->chipoutputbits, 12u);

    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 8), 0u);
    ASSERT_EQ(SetZORVEXBitsMode(h, 16), 0u);
    EXPECT_EQ(sensor(1, 1), 0x2F) << "live with the DDR on";
    EXPECT_EQ(SetZORVEXBitsMode(h, 12), ZORVEX_ERROR);
    EXPECT_EQ(cam->cambits, 16u) << "no other depth is taken";
}

// The output stays disabled (142 = 0) while the FPGA is armed and is
// enabled just before the run that takes the shot: one shot per begin.
TEST_P(K94LargeSensor, OutputEnableAroundTheSingleShot) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {300, 200, 64, 48}));
    device->log().clear();
    const uint32_t shots = simcam->shotsTaken();
    const Picture p = single();
    EXPECT_EQ(fpgaWrites(OUTPUT_ENABLE), (std::vector<uint16_t>{0, 1}));
    const auto writes = controls(FPGA_WRITE);
    size_t enable = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].index == OUTPUT_ENABLE && writes[i].value == 1) enable = i;
    }
    ASSERT_LT(enable + 1, writes.size());
    EXPECT_EQ(writes[enable + 1].index, 35) << "the run starts after the enable";
    EXPECT_EQ(simcam->shotsTaken(), shots + 1);
    EXPECT_EQ(p.width, 64u);
    EXPECT_GE(expectSensor(p, 1, 300, 200), 0);
}

// A single frame right after live frames: the stream reader stops first, so
// the DDR data all reach the single read (checked pixel by pixel).
TEST_P(K94LargeSensor, SingleFrameAfterLiveFramesIsWholeThreaded) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {120, 64, 96, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(readLive(&p), 0u);
        EXPECT_GE(expectSensor(p, 1, 120, 64), 0);
    }
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {1000, 900, 200, 120}));
    p = single();
    ASSERT_EQ(p.width, 200u);
    EXPECT_GE(expectSensor(p, 1, 1000, 900), 0);
    EXPECT_EQ(record().Live.load(), 0) << "the reader was stopped";
}

// Single frames from the DDR: 2x2 sums, 8 bits, and a long exposure (the
// frame stretched to 19201 lines, the amplifier off from line 8000) with the
// clock sped up.
TEST_P(K94LargeSensor, DdrSingleFrames) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    const SingleRow rows[] = {
        {"2x2", 16, 2, {10, 20, 100, 50}, 20000},
        {"8 bits", 8, 1, {4000, 3400, 656, 122}, 20000},
        {"long", 16, 1, {7, 5, 33, 21}, 1000000},
    };
    for (const SingleRow& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(setUpRow(r));
        platform::clock::setScale(r.us > 100000 ? 20 : 1);
        const Picture p = single();
        platform::clock::setScale(1);
        ASSERT_NO_FATAL_FAILURE(expectRegion(p, r));
    }
    EXPECT_EQ(fpga(VMAX, 4), 19201u);
    EXPECT_EQ(fpga(HMAX, 4), 1302u);
    EXPECT_EQ(fpga(AMPV), 1u);
    EXPECT_EQ(ampvStart(), 8000u);
    EXPECT_EQ(ampvEnd(), 17201u);
    EXPECT_EQ(cam->GetApproxDDRTarget(h), 2u * 55 * 4720 * 2 / 2048 - 100) << "the reader's target (21 + 34 rows)";
}

// Live video, then a single frame with no stream-mode call: the single
// start takes single-frame mode, whose window starts 4 columns right of the
// live one, so the frame holds the region's pixels from its first column.
// Each row goes from single to live and back, unbinned and 2x2.
TEST_P(K94LargeSensor, SingleFrameAfterLiveHoldsTheRegionThreaded) {
    const SingleRow rows[] = {
        {"bin 1", 16, 1, {120, 64, 96, 40}, 1000},
        {"bin 2", 8, 2, {60, 32, 48, 20}, 1000},
    };
    for (const SingleRow& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(setUpRow(r));
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        {
            SCOPED_TRACE("live");
            ASSERT_NO_FATAL_FAILURE(expectRegion(p, r));
        }
        ASSERT_EQ(StopZORVEXLive(h), 0u);
        p = single();
        SCOPED_TRACE("single after live");
        ASSERT_NO_FATAL_FAILURE(expectRegion(p, r));
    }
}

// The header stands over the first bytes of the live picture.
TEST_P(K94LargeSensor, GpsHeaderOnLiveFrames) {
    ASSERT_EQ(cam->IsChipHasFunction(CAM_GPSON), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 100, 2000, 40}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const size_t area = size_t(4720) * GPS_AREA_ROWS;
    GPSFrameHeader header;
    ASSERT_TRUE(DecodeGPSFrameHeader(p.data.data(), area, &header));
    EXPECT_EQ(header.width, 4720u);
    EXPECT_EQ(header.height, 40u + 34);
    EXPECT_EQ(expectSensor(p, 1, 0, 100, test::leadingBytes(p, area)), int64_t(header.seqNumber));
}

// A wait for an exposure thread that never ends gives up (clock sped up).
TEST_P(K94LargeSensor, CancelsWaitWithADeadlineThreaded) {
    platform::clock::setScale(1000);
    record().expThreadRunning = 1;
    EXPECT_EQ(CancelZORVEXExposingAndReadout(h), 0u);
    EXPECT_TRUE(log.contains("exposure thread still running, not waited for"));
    record().expThreadRunning = 0;
}

// Setters on one thread, between frames, while another reads live frames:
// UpdateParameters runs on both, one at a time, and every frame is whole
// (each a frame of the settings then in force).
TEST_P(K94LargeSensor, SettersWhileLiveFramesAreReadThreaded) {
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {64, 32, 128, 48}));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    constexpr int FRAMES = 4;
    const int read = readLiveBesideSetters(
        FRAMES,
        [&](size_t i) {
            SetZORVEXParam(h, CONTROL_GAIN, double(100 + i % 200));
            SetZORVEXParam(h, CONTROL_OFFSET, double(i % 50));
        },
        [&](const Picture& p) { return expectSensor(p, 1, 64, 32) >= 0; });
    EXPECT_EQ(read, FRAMES);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Mono, K94LargeSensor, testing::Values(4038u), typeName);

// What tells the models apart: colour controls, and white balance on the
// requests swapped against the other cameras (red 0xF6, blue 0xF7).
class K94LargeSensorEachModel : public K94 {};

TEST_P(K94LargeSensorEachModel, ColourControlsAndWhiteBalance) {
    const bool colour = GetParam() == 4039;
    EXPECT_EQ(cam->IsChipHasFunction(CAM_BAYERTYPE), colour ? 2u : ZORVEX_ERROR);
    EXPECT_EQ(cam->IsChipHasFunction(CAM_ISCOLOR), colour ? 0u : ZORVEX_ERROR);
    EXPECT_EQ(cam->IsChipHasFunction(CONTROL_DDRLIMIT), 0u);
    double min = 0, max = 0, step = 0;
    EXPECT_EQ(cam->GetControlMinMaxStepValue(CONTROL_GAIN, &min, &max, &step), 0u);
    EXPECT_EQ(max, 580.0);
    EXPECT_EQ(cam->GetControlMinMaxStepValue(CONTROL_CFWSLOTSNUM, &min, &max, &step), ZORVEX_ERROR);
    if (!colour) return;
    device->log().clear();
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBRED, 100.7), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_WBBLUE, 50), 0u);
    ASSERT_EQ(controls(0xF6).size(), 1u);
    EXPECT_EQ(controls(0xF6)[0].data, Bytes{100});
    ASSERT_EQ(controls(0xF7).size(), 1u);
    EXPECT_EQ(controls(0xF7)[0].data, Bytes{50});
}

INSTANTIATE_TEST_SUITE_P(Models, K94LargeSensorEachModel, testing::Values(4038u, 4039u), typeName);

}  // namespace

// What the 9600 x 6422 cameras add to plain frames, through the C API: the
// GPS header and the frame-number overlay, the first live frame after a
// setting change made after it, debayer, cancels during the DDR wait, a DDR that never
// fills, and the frame counter restarting on the run edge (over USB and
// PCIe). Small regions keep the frames small.
#include "LargeCooledFixture.h"
#include "tests/support/DdrLevelReads.h"

namespace {

using namespace largecooled;

constexpr uint32_t GPS_HEAD = 9600;  // bytes of the live GPS head copied over the picture

class CooledCaptureLargeSensor : public LargeCooled {
protected:
    // One 16-bit single frame of a 20 ms exposure.
    uint32_t single(Picture* p) {
        SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000);
        if (ExpZORVEXSingleFrame(h) != 0) return ZORVEX_ERROR;
        return readSingle(p);
    }
    static uint32_t be32(const uint8_t* b) { return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }
};

// With GPS on, a live picture starts with the header as the camera sent it
// (the GPS unit's number of the frame, not the frame counter) and the raw
// head is logged.
TEST_F(CooledCaptureLargeSensor, GpsHeaderAtTheLiveFrameStart) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    const Region r{0, 0, 9600, 4};
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 5000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    const int64_t n = expectSensor(p, 1, 0, firstRow(K42M, 0) + K42M.top, test::leadingBytes(p, GPS_HEAD));
    ASSERT_GE(n, 0);
    EXPECT_EQ(be32(p.data.data()), sim::GpsHeader::kUnitFirstSequence + uint32_t(n));
    EXPECT_TRUE(log.contains("ZRVK42BasePixelReAlignment|GPS|"));
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// OSD 1 draws the frame number at (50, 82) of the raw frame, 0xFF00 after
// the swap; every other sample is the camera's.
TEST_F(CooledCaptureLargeSensor, FrameNumberOverlay) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(EnableZORVEXImageOSD(h, 1), 0u);
    const Region r{0, 0, 120, 80};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    Picture p;
    ASSERT_EQ(single(&p), 0u);
    // Raw rows start at the top margin: the text (rows 70..85) is at picture rows 36..51.
    const auto inText = [](uint32_t i, uint32_t j) { return i >= 50 && i < 80 && j >= 30 && j < 52; };
    expectSensor(p, 1, 0, firstRow(K42M, 0) + K42M.top, [&](uint32_t i, uint32_t j) {
        return j * 120 + i < 2 || (inText(i, j) && p.sample(i, j) == 0xFF00);
    });
    uint32_t text = 0;
    for (uint32_t j = 0; j < p.height; ++j)
        for (uint32_t i = 0; i < p.width; ++i) text += p.sample(i, j) == 0xFF00 ? 1 : 0;
    EXPECT_GT(text, 0u);
}

// After a gain change the first frame delivered was made after it.
TEST_F(CooledCaptureLargeSensor, FirstLiveFrameAfterAGainChangeIsNew) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42C, ZORVEX_STREAM_LIVE));
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion({100, 100, 32, 8}, &p));
    ASSERT_NO_FATAL_FAILURE(expectFirstFrameAfterGainIsNew(100, firstRow(K42C, 100) + K42C.top));
}

// Debayer on the colour model: three 16-bit channels of the region; the
// green of an interior pixel on a green site is the camera's sample.
TEST_F(CooledCaptureLargeSensor, DebayeredColourFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42C, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDebayered({64, 64, 16, 8}));
}

// A cancel while the camera exposes ends the waiting read promptly with no
// frame (not a blank one); the next exposure gives a good one.
TEST_F(CooledCaptureLargeSensor, CancelDuringTheDDRWaitThreaded) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    const Region r{40, 40, 32, 16};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_NO_FATAL_FAILURE(expectCancelEndsTheRead());
    Picture p;
    ASSERT_EQ(single(&p), 0u);
    expectSensor(p, 1, 40, firstRow(K42M, 40) + K42M.top);
}

// A camera whose DDR reports far more than a frame: the reader keeps every
// block inside rawarray and the frame still comes out right.
TEST_F(CooledCaptureLargeSensor, DDRHoldingMoreThanAFrame) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    const Region r{9600 - 24 - 40, 6422 - 20, 40, 20};
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    sim::Usb3Camera::DdrFaults faults;
    faults.extraBytes = 3 * 81920;
    faults.levelCap = -1;
    simcam->setDdrFaults(faults);
    Picture p;
    ASSERT_EQ(single(&p), 0u);
    expectSensor(p, 1, r.x + K42M.left, firstRow(K42M, r.y) + K42M.top);
}

// A DDR that never fills ends the read at the deadline: the exposure plus
// the single-frame time-out, waited once (the camera's own wait inside the
// read is the export's, not a second one after it). Never early by the
// clock; never late by the camera's record of the level's reads.
TEST_F(CooledCaptureLargeSensor, DDRThatNeverFillsEndsAtTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 16, 16}));
    sim::Usb3Camera::DdrFaults faults;
    faults.levelFixed = 0;
    simcam->setDdrFaults(faults);
    constexpr double EXPOSURE_MS = 20, LIMIT_MS = 2000;
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, LIMIT_MS), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_MS * 1000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    log.clear();
    device->log().clear();
    const double start = platform::clock::nowMs();
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_GE(platform::clock::nowMs() - start, LIMIT_MS);
    EXPECT_EQ(log.count("DDR level below the target at the deadline"), 1u);
    EXPECT_LE(test::levelReadsPastDeadline(device->log(), EXPOSURE_MS + LIMIT_MS), 1u);
}

// The camera on each road: the frame counter restarts at the FPGA run's
// rising edge. GPS on writes FPGA 35 := 1 after the last read stopped the
// run, so the next frame is number 0 again.
struct CounterRoad {
    const char* name;
    const PcieModel* pcie;  // null: over USB
};

void PrintTo(const CounterRoad& r, std::ostream* os) { *os << r.name; }

const CounterRoad COUNTER_ROADS[] = {{"Usb", nullptr}, {"Pcie", &K42M_PCIE}};

class CooledCounterLargeSensor : public LargeCooled, public ::testing::WithParamInterface<CounterRoad> {};

TEST_P(CooledCounterLargeSensor, FrameCounterRestartsOnTheRunEdge) {
    const bool pcie = GetParam().pcie != nullptr;
    if (pcie) {
        ASSERT_NO_FATAL_FAILURE(openPcieIn(*GetParam().pcie, ZORVEX_STREAM_SINGLE));
    } else {
        ASSERT_NO_FATAL_FAILURE(openIn(K42M, ZORVEX_STREAM_SINGLE));
    }
    const Region r{16, 8, 32, 8};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    // The DDR reader's level polls on a faster clock.
    platform::clock::setScale(5);
    const auto shot = [&] {
        Picture p;
        EXPECT_EQ(ExpZORVEXSingleFrame(h), 0u);
        EXPECT_EQ(readSingle(&p), 0u);
        const uint32_t x0 = r.x, y0 = firstRow(K42M, r.y) + K42M.top;
        return pcie ? expectPcieSensor(p, 1, x0, y0) : expectSensor(p, 1, x0, y0);
    };
    const int64_t first = shot();
    ASSERT_GE(first, 0);
    EXPECT_EQ(shot(), first + 1);
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    EXPECT_EQ(shot(), 0);
    platform::clock::setScale(1);
    EXPECT_EQ(pcie ? sim::cooledPcieRecord(*device).framesMade : simcam->framesMade(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Roads, CooledCounterLargeSensor, ::testing::ValuesIn(COUNTER_ROADS),
                         [](const ::testing::TestParamInfo<CounterRoad>& info) { return std::string(info.param.name); });

}  // namespace

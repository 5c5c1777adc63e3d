// What the later large cooled models add to plain frames, through the C API:
// ZRVK23C's frame number drawn into live frames (which start 4 bytes into the
// camera's run) and its burst slots, the first live frame after a gain
// change made after it, debayer on a colour model, a 15 s exposure with its switches in
// the request log, and the cooler and filter wheel.
#include "LaterFixture.h"

namespace {

using namespace largecooled;

class LaterCaptureLargeSensor : public LaterCooled {};

// OSD 1 draws the frame number at (50, 82) of the raw frame in 255; every
// other sample is the camera's.
TEST_F(LaterCaptureLargeSensor, FrameNumberDrawnIntoLiveFrames) {
    ASSERT_NO_FATAL_FAILURE(openLater(K23C, ZORVEX_STREAM_LIVE));
    ASSERT_EQ(EnableZORVEXImageOSD(h, 1), 0u);
    const Region r{0, 0, 120, 80};
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion(r, &p));
    // Live raw rows start at the top margin (34): the text's rows 70..85 are
    // picture rows 36..51.
    const auto inText = [](uint32_t i, uint32_t j) { return i >= 50 && i < 90 && j >= 30 && j < 52; };
    expectSensor(p, 1, laterX(K23C, 0, true, false), laterY(K23C, 0, true, false),
                 [&](uint32_t i, uint32_t j) { return inText(i, j) && p.sample(i, j) == 255; });
    uint32_t text = 0;
    for (uint32_t j = 0; j < p.height; ++j)
        for (uint32_t i = 0; i < p.width; ++i) text += inText(i, j) && p.sample(i, j) == 255 ? 1 : 0;
    EXPECT_GT(text, 10u);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

TEST_F(LaterCaptureLargeSensor, BurstSlotsOfZRVK23C) {
    ASSERT_NO_FATAL_FAILURE(plugAndOpen(K23C.type));
    EXPECT_EQ(SetZORVEXBurstModeStartEnd(h, 0x1234, 0x5678), 0u);
    EXPECT_EQ(SetZORVEXBurstIDLE(h), 0u);
    EXPECT_EQ(SetZORVEXBurstModePatchNumber(h, 0x01020304), 0u);
    EXPECT_EQ(ResetZORVEXFrameCounter(h), ZORVEX_ERROR);
    EXPECT_EQ(SetZORVEXWriteFPGA(h, 1, 0x20, 1), ZORVEX_ERROR);
    std::vector<std::pair<uint16_t, uint16_t>> writes;  // (register, value)
    for (const sim::LogEntry& e : controls(0xB9)) writes.push_back({e.index, e.value});
    EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint16_t>>{
                          {50, 0x1234}, {51, 0x56}, {52, 0x78}, {35, 0}, {41, 1}, {42, 2}, {43, 3}, {44, 4}}));
}

// After a gain change the first frame delivered was made after it.
TEST_F(LaterCaptureLargeSensor, FirstLiveFrameAfterAGainChangeIsNew) {
    ASSERT_NO_FATAL_FAILURE(openLater(K82C, ZORVEX_STREAM_LIVE));
    const Region r{100, 100, 32, 8};
    Picture p;
    ASSERT_NO_FATAL_FAILURE(liveRegion(r, &p));
    ASSERT_NO_FATAL_FAILURE(
        expectFirstFrameAfterGainIsNew(laterX(K82C, 100, true, false), laterY(K82C, 100, true, false)));
}

// A block lost in the transfer (one that failed, or that a loaded host's
// driver did not complete within the transfer time-out) fails the single
// frame, which would otherwise hold a block of zeros and the rest one block
// early. The read asks again until its limit and finds nothing left to take
// for a frame; the next exposure delivers.
TEST_F(LaterCaptureLargeSensor, BlockLostInTheTransferFailsTheSingleFrame) {
    ASSERT_NO_FATAL_FAILURE(openLater(K48, ZORVEX_STREAM_SINGLE));
    // Clear of the frame counter over the first samples.
    const Region r{8, 8, 1600, 1100};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 3000), 0u);
    device->faults().failBulk(0x81, 1, 0xC0000004u, 3);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVG3BASE|ReadImageInDDR_Tarvos| a block was lost in the transfer, no frame"));

    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 0), 0u);
    ASSERT_EQ(exposeSingle(), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    expectSensor(p, 1, laterX(K48, 8, false, false), laterY(K48, 8, false, false));
}

TEST_F(LaterCaptureLargeSensor, DebayeredColourFrame) {
    ASSERT_NO_FATAL_FAILURE(openLater(K54C, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectDebayered({64, 64, 16, 8}));
}

// A 15 s exposure: the switch about 1 s in and the reverse 10 s later in
// the request log, then the frame.
TEST_F(LaterCaptureLargeSensor, LongExposureSwitchesAndFrame) {
    ASSERT_NO_FATAL_FAILURE(openLater(K82C, ZORVEX_STREAM_SINGLE));
    const Region r{40, 40, 32, 16};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 15e6), 0u);
    device->log().clear();
    platform::clock::setScale(10);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    ASSERT_EQ(readSingle(&p), 0u);
    ASSERT_TRUE(test::waitFor([&] { return record().expThreadRunning.load() == 0; }, 60000));
    platform::clock::setScale(1);
    expectSensor(p, 1, laterX(K82C, 40, false, false), laterY(K82C, 40, false, false));
    std::vector<uint16_t> sensor, fpga;
    for (const sim::LogEntry& e : controls(0xB8)) {
        if (e.index == 494 && !e.data.empty()) sensor.push_back(e.data[0]);
    }
    for (const sim::LogEntry& e : controls(0xB9)) {
        if (e.index == 49) fpga.push_back(e.value);
    }
    EXPECT_EQ(sensor, std::vector<uint16_t>({4, 0}));
    EXPECT_EQ(fpga, std::vector<uint16_t>({0, 1}));
}

TEST_F(LaterCaptureLargeSensor, CoolerAndFilterWheel) {
    ASSERT_NO_FATAL_FAILURE(openLater(K48, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(expectCoolerReaches(-10));
    ASSERT_NO_FATAL_FAILURE(expectWheelMovesTo('3', true));
}

}  // namespace

// The large cooled cameras behind the PCIe card, through the C API: single
// frames out of the card's DDR (head, frame, tail in whole blocks) at 16
// bits with region, binning and the overscan margins; live 8-bit frames out
// of the block FIFO, of windows spanning two blocks and of small ones; refused regions leaving the one in force; on both
// single-frame roads a cancel during the DDR count poll, a long exposure
// with the default time-out and a close while a read waits; a count that
// never reaches the frame.
#include "LargeCooledFixture.h"
#include "sim/bus/PcieCard.h"

namespace {

using namespace largecooled;

struct PcieRow {
    const char* name;
    PcieModel camera;
    uint32_t bin;
    bool ignoreOverscan;
    Region single;  // binned
    // The live parser finds a frame's tail in a block after its head: the
    // live frames (the window's rows and the top margin) span two blocks.
    Region live;
    // The class takes a binned region up to the unbinned image and moves one
    // past the output back onto it.
    bool clampsBinned = false;
};

void PrintTo(const PcieRow& r, std::ostream* os) { *os << r.name; }

const PcieRow PCIE_ROWS[] = {
    {"K42C", K42C_PCIE, 1, false, {100, 41, 64, 48}, {64, 10, 96, 1700}},
    {"K42M", K42M_PCIE, 2, true, {4800 - 12 - 40, 20, 40, 30}, {9600 - 80, 6422 - 1700, 80, 1700}},
    {"TaloM", TALOM_PCIE, 1, true, {14304 - 58 - 40, 10748 - 24, 40, 24}, {14304 - 64, 10748 - 1100, 64, 1100}},
    {"TaloC", TALOC_PCIE, 2, false, {33, 17, 32, 20}, {33, 17, 48, 1100}},
    {"K93PRO", K93PRO_PCIE, 2, false, {1000, 1017, 32, 20}, {4000, 7, 96, 4111}, true},
};

class CooledPcieLargeSensor : public LargeCooled, public ::testing::WithParamInterface<PcieRow> {
protected:
    // Regions refused at the bin, the one in force left as it was: empty,
    // too large, sums that overflow and, unbinned, one column or row past
    // the edge (a binned one whose size fits is moved back onto the image).
    void expectRefusals(uint32_t bin) {
        const uint32_t scale = GetParam().clampsBinned ? 1 : bin;
        const uint32_t w = GetParam().camera.model.width / scale, hgt = GetParam().camera.model.height / scale;
        std::vector<Region> refused = {{0, 0, w + 1, 8}, {0, 0, 8, hgt + 1}, {0, 0, 0, 8},
                                       {0, 0, 8, 0},     {0xFFFFFFFFu, 0, 2, 2}, {0, 0xFFFFFFF0u, 8, 0x20}};
        if (bin == 1) {
            refused.push_back({w - 36, 0, 37, 8});
            refused.push_back({0, hgt - 22, 8, 23});
        }
        for (const Region& r : refused) {
            EXPECT_EQ(SetZORVEXResolution(h, r.x, r.y, r.xsize, r.ysize), ZORVEX_ERROR)
                << r.x << ", " << r.y << ", " << r.xsize << " x " << r.ysize;
        }
    }
};

TEST_P(CooledPcieLargeSensor, SingleFrameOfTheCardDDR) {
    const PcieRow& row = GetParam();
    const Model& m = row.camera.model;
    ASSERT_NO_FATAL_FAILURE(openPcieIn(row.camera, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, row.ignoreOverscan ? 1 : 0), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, row.bin, row.single));
    ASSERT_NO_FATAL_FAILURE(expectRefusals(row.bin));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    for (int shot = 0; shot < 2; ++shot) {
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        Picture p;
        ASSERT_EQ(readSingle(&p), 0u);
        ASSERT_EQ(p.width, row.single.xsize);
        ASSERT_EQ(p.height, row.single.ysize);
        ASSERT_EQ(p.bpp, 16u);
        const Region& r = row.single;
        const uint32_t x0 = r.x * row.bin + (row.ignoreOverscan ? m.left : 0);
        EXPECT_GE(expectPcieSensor(p, row.bin, x0, firstRow(m, r.y * row.bin) + m.top), 0);
    }
    EXPECT_EQ(sim::cooledPcieRecord(*device).shots, 2u);
}

TEST_P(CooledPcieLargeSensor, LiveFramesOfTheBlockFifo) {
    const PcieRow& row = GetParam();
    const Model& m = row.camera.model;
    ASSERT_NO_FATAL_FAILURE(openPcieIn(row.camera, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, row.live));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectRefusals(1));
    ASSERT_NO_FATAL_FAILURE(expectTwoLiveFrames(m, row.live));
}

INSTANTIATE_TEST_SUITE_P(Models, CooledPcieLargeSensor, ::testing::ValuesIn(PCIE_ROWS),
                         [](const ::testing::TestParamInfo<PcieRow>& info) { return std::string(info.param.name); });

// Live windows whose frame (with the top margin) fits in one block: the
// head block holds the tail too. Focusing and planetary imaging use them.
struct SmallLiveRow {
    const char* name;
    PcieModel camera;
    Region live;
};

void PrintTo(const SmallLiveRow& r, std::ostream* os) { *os << r.name; }

const SmallLiveRow SMALL_LIVE_ROWS[] = {
    {"K42C_640x480", K42C_PCIE, {64, 10, 640, 480}},
    {"K42M_96x1500", K42M_PCIE, {0, 100, 96, 1500}},
    {"TaloM_96x1000", TALOM_PCIE, {200, 40, 96, 1000}},
};

class CooledPcieSmallLiveLargeSensor : public LargeCooled, public ::testing::WithParamInterface<SmallLiveRow> {};

TEST_P(CooledPcieSmallLiveLargeSensor, SmallLiveWindowsDeliver) {
    const SmallLiveRow& row = GetParam();
    const Model& m = row.camera.model;
    ASSERT_NO_FATAL_FAILURE(openPcieIn(row.camera, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, row.live));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectTwoLiveFrames(m, row.live));
}

INSTANTIATE_TEST_SUITE_P(Windows, CooledPcieSmallLiveLargeSensor, ::testing::ValuesIn(SMALL_LIVE_ROWS),
                         [](const ::testing::TestParamInfo<SmallLiveRow>& info) { return std::string(info.param.name); });

class CooledPcieWaitLargeSensor : public LargeCooled {
protected:
    sim::PcieCamera& card() { return *static_cast<sim::PcieCard&>(*device).camera(0); }
};

// The two single-frame roads behind the card: the 9600 x 6422 family's
// through the library's DDR reader, the 14304 x 10748 family's own poll.
struct PcieRoad {
    const char* name;
    PcieModel camera;
};

void PrintTo(const PcieRoad& r, std::ostream* os) { *os << r.name; }

const PcieRoad PCIE_ROADS[] = {{"K42M", K42M_PCIE}, {"TaloC", TALOC_PCIE}};

class CooledPcieRoadLargeSensor : public CooledPcieWaitLargeSensor, public ::testing::WithParamInterface<PcieRoad> {
protected:
    static constexpr Region SMALL{40, 40, 32, 16};

    void openSmall() {
        ASSERT_NO_FATAL_FAILURE(openPcieIn(GetParam().camera, ZORVEX_STREAM_SINGLE));
        ASSERT_NO_FATAL_FAILURE(setUp(16, 1, SMALL));
    }
    // A 20 ms shot of the small region, checked.
    void expectGoodShot() {
        const Model& m = GetParam().camera.model;
        Picture p;
        ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
        ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
        ASSERT_EQ(readSingle(&p), 0u);
        EXPECT_GE(expectPcieSensor(p, 1, SMALL.x, firstRow(m, SMALL.y) + m.top), 0);
    }
};

// A cancel while the card's DDR count stays below the frame ends the poll
// promptly with no frame; the next exposure gives a good one.
TEST_P(CooledPcieRoadLargeSensor, CancelDuringTheCountPoll) {
    ASSERT_NO_FATAL_FAILURE(openSmall());
    ASSERT_NO_FATAL_FAILURE(expectCancelEndsTheRead());
    ASSERT_NO_FATAL_FAILURE(expectGoodShot());
}

// An exposure three times the default single-frame time-out (none set)
// still delivers: the deadline counts from the exposure's end.
TEST_P(CooledPcieRoadLargeSensor, LongExposureDeliversWithTheDefaultTimeOut) {
    ASSERT_NO_FATAL_FAILURE(openSmall());
    const Model& m = GetParam().camera.model;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 30e6), 0u);
    platform::clock::setScale(20);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    const uint32_t read = readSingle(&p);
    const double took = platform::clock::nowMs() - start;
    platform::clock::setScale(1);
    ASSERT_EQ(read, 0u);
    EXPECT_GE(took, 30000);
    EXPECT_GE(expectPcieSensor(p, 1, SMALL.x, firstRow(m, SMALL.y) + m.top), 0);
}

// Closing the camera while another thread waits for a 30 s exposure ends
// that read promptly with no frame, and the close returns.
TEST_P(CooledPcieRoadLargeSensor, CloseWhileReading) {
    ASSERT_NO_FATAL_FAILURE(openSmall());
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 30e6), 0u);
    // The close comes 2 s in; the bounds below leave the rest of half the
    // exposure, which a starved process keeps at the real rate.
    platform::clock::setScale(test::scaleKeeping(30000 / 2 - 2000));
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    const double start = platform::clock::nowMs();
    std::atomic<uint32_t> read{0};
    std::atomic<double> ended{0};
    std::thread reader([&] {
        Picture p;
        read = readSingle(&p);
        ended = platform::clock::nowMs();
    });
    ASSERT_TRUE(test::waitFor([&] { return platform::clock::nowMs() - start > 2000; }, 60000));
    platform::clock::setScale(1);
    EXPECT_EQ(CloseZORVEX(h), 0u);
    const double closed = platform::clock::nowMs();
    reader.join();
    platform::clock::setScale(1);
    h = nullptr;
    EXPECT_EQ(read.load(), ZORVEX_ERROR);
    EXPECT_LT(ended.load() - start, 30000 / 2);
    EXPECT_LT(closed - start, 30000 / 2);
}

INSTANTIATE_TEST_SUITE_P(Roads, CooledPcieRoadLargeSensor, ::testing::ValuesIn(PCIE_ROADS),
                         [](const ::testing::TestParamInfo<PcieRoad>& info) { return std::string(info.param.name); });

// A DDR count that never reaches the frame ends the poll at the deadline:
// the exposure plus the single-frame time-out, waited once (the card's count
// is awaited inside the read, not a second time after it). Never early by
// the clock; never late by the count's polls, one a period, of which a busy
// host makes fewer, never more.
TEST_F(CooledPcieWaitLargeSensor, CountThatNeverReachesTheFrameEndsAtTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42M_PCIE, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 16, 16}));
    card().pinDdrLevel(0);
    constexpr double EXPOSURE_MS = 20, LIMIT_MS = 2000, POLL_MS = 10;
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, LIMIT_MS), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, EXPOSURE_MS * 1000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    log.clear();
    const double start = platform::clock::nowMs();
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    EXPECT_GE(platform::clock::nowMs() - start, LIMIT_MS);
    EXPECT_EQ(log.count("PCIe DDR count below the frame at the deadline"), 1u);
    EXPECT_LE(log.count("GetPCIESingleDDRNumber|total = "), size_t((EXPOSURE_MS + LIMIT_MS) / POLL_MS) + 2);
}

// Single frames behind the card are received through the block the camera
// keeps, which its live video shares: a window of three blocks, one of a
// single block, live video, then the first window again, each frame whole
// and of its own window.
TEST_F(CooledPcieWaitLargeSensor, SingleFramesOfOtherWindowsAroundLiveVideo) {
    const Model& m = K42C_PCIE.model;
    const Region tall{64, 10, 96, 1700}, small{100, 41, 64, 48};
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42C_PCIE, ZORVEX_STREAM_SINGLE));
    Picture p;
    for (const Region& r : {tall, small}) {
        ASSERT_NO_FATAL_FAILURE(singleRegion(1, false, r, &p));
        EXPECT_GE(expectPcieSensor(p, 1, r.x, firstRow(m, r.y) + m.top), 0);
    }
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_LIVE), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, tall));
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    ASSERT_NO_FATAL_FAILURE(expectTwoLiveFrames(m, tall));
    ASSERT_EQ(SetZORVEXStreamMode(h, ZORVEX_STREAM_SINGLE), 0u);
    ASSERT_NO_FATAL_FAILURE(singleRegion(1, false, tall, &p));
    EXPECT_GE(expectPcieSensor(p, 1, tall.x, firstRow(m, tall.y) + m.top), 0);
}

// A card lost while live video runs: the console says so once, and the
// reading thread polls the card's DDR level less and less often (on a clock
// at the real rate: a 10 ms pause growing to 500 ms is a few dozen polls in
// 3 s where polls without pause are thousands).
TEST_F(CooledPcieWaitLargeSensor, LostCardIsReportedOnceAndPolledLessOften) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42M_PCIE, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 96, 1700}));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(BeginZORVEXLive(h), 0u);
    Picture p;
    ASSERT_EQ(readLive(&p), 0u);
    device->unplug();
    platform::recorder::clearAll();
    log.clear();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::vector<std::string> console = platform::recorder::consoleLines();
    EXPECT_LE(std::count(console.begin(), console.end(), "Operation timed out or was aborted\n"), 1);
    const std::vector<std::string> lines = log.lines();
    EXPECT_LT(std::count(lines.begin(), lines.end(), "ZORVEX|PCIEIO|Sleep100"), 100);
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

// Each live start resets the card, which cancels the receives pending on
// it: a control exchange that a start meets still gets its reply, so every
// cooler target set while live video starts and stops is taken and reads
// back as set.
TEST_F(CooledPcieWaitLargeSensor, CoolerTargetsTakenWhileLiveStartsThreaded) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K93PRO_PCIE, ZORVEX_STREAM_LIVE));
    ASSERT_NO_FATAL_FAILURE(setUp(8, 1, {0, 0, 96, 64}));
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(testing::Message() << "start " << i);
        const double target = i % 2 == 0 ? -50 : 50;
        ASSERT_EQ(BeginZORVEXLive(h), 0u);
        EXPECT_EQ(SetZORVEXParam(h, CONTROL_COOLER, target), 0u);
        EXPECT_EQ(GetZORVEXParam(h, CONTROL_COOLER), target);
        ASSERT_EQ(StopZORVEXLive(h), 0u);
    }
}

// The filter wheel on the camera's port behind the card: where the camera
// offers it, the slot count reads as the wheel reports it (the plug-in
// offers that many positions) and an order reaches its slot; the 4096 x 4118
// camera offers no wheel.
struct PcieWheelRow {
    const char* name;
    PcieModel camera;
    bool wheel;
};

class CooledPcieWheelLargeSensor : public LargeCooled, public ::testing::WithParamInterface<PcieWheelRow> {};

TEST_P(CooledPcieWheelLargeSensor, SlotCountAndOrdersReachTheWheel) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(GetParam().camera, ZORVEX_STREAM_SINGLE));
    platform::clock::setScale(20);  // the wheel steps 400 ms a slot
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_CFWSLOTSNUM) == 0, GetParam().wheel);
    EXPECT_EQ(IsZORVEXControlAvailable(h, CONTROL_CFWORDER) == 0, GetParam().wheel);
    if (!GetParam().wheel) return;
    EXPECT_EQ(GetZORVEXParam(h, CONTROL_CFWSLOTSNUM), 7.0);  // the simulated wheel's slots
    char order[] = {'3'};
    ASSERT_EQ(SendOrder2ZORVEXCFW(h, order, 1), 0u);
    char status = 0;
    EXPECT_TRUE(test::waitFor([&] { return GetZORVEXCFWStatus(h, &status) == 0 && status == '3'; }, 10000))
        << "status " << int(status);
}

const PcieWheelRow PCIE_WHEEL_ROWS[] = {
    {"K42C", K42C_PCIE, true}, {"TaloC", TALOC_PCIE, true}, {"K93PRO", K93PRO_PCIE, false}};
INSTANTIATE_TEST_SUITE_P(Models, CooledPcieWheelLargeSensor, ::testing::ValuesIn(PCIE_WHEEL_ROWS),
                         [](const ::testing::TestParamInfo<PcieWheelRow>& info) { return std::string(info.param.name); });

}  // namespace

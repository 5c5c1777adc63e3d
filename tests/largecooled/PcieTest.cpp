// The large cooled cameras behind the PCIe card, through the C API: single
// frames out of the card's DDR (head, frame, tail in whole blocks) at 16
// bits with region, binning and the overscan margins; live 8-bit frames out
// of the block FIFO; a cancel during the DDR count poll, a count that never
// reaches the frame, and the frame counter restarting on the run edge.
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
};

void PrintTo(const PcieRow& r, std::ostream* os) { *os << r.name; }

const PcieRow PCIE_ROWS[] = {
    {"K42C", K42C_PCIE, 1, false, {100, 41, 64, 48}, {64, 10, 96, 1700}},
    {"K42M", K42M_PCIE, 2, true, {4800 - 12 - 40, 20, 40, 30}, {9600 - 80, 6422 - 1700, 80, 1700}},
    {"TaloM", TALOM_PCIE, 1, true, {14304 - 58 - 40, 10748 - 24, 40, 24}, {14304 - 64, 10748 - 1100, 64, 1100}},
    {"TaloC", TALOC_PCIE, 2, false, {33, 17, 32, 20}, {33, 17, 48, 1100}},
    {"K93PRO", K93PRO_PCIE, 2, false, {1000, 1017, 32, 20}, {4000, 7, 96, 4111}},
};

class CooledPcieLargeSensor : public LargeCooled, public ::testing::WithParamInterface<PcieRow> {};

TEST_P(CooledPcieLargeSensor, SingleFrameOfTheCardDDR) {
    const PcieRow& row = GetParam();
    const Model& m = row.camera.model;
    ASSERT_NO_FATAL_FAILURE(openPcieIn(row.camera, ZORVEX_STREAM_SINGLE));
    ASSERT_EQ(SetZORVEXParam(h, CAM_IGNOREOVERSCANAREA, row.ignoreOverscan ? 1 : 0), 0u);
    ASSERT_NO_FATAL_FAILURE(setUp(16, row.bin, row.single));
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
    int64_t last = -1;
    for (int frame = 0; frame < 2; ++frame) {
        Picture p;
        ASSERT_EQ(readLive(&p), 0u);
        ASSERT_EQ(p.width, row.live.xsize);
        ASSERT_EQ(p.height, row.live.ysize);
        ASSERT_EQ(p.bpp, 8u);
        const int64_t n = expectPcieSensor(p, 1, row.live.x, firstRow(m, row.live.y) + m.top, test::leadingBytes(p, 0));
        EXPECT_GT(n, last);
        last = n;
    }
    EXPECT_EQ(StopZORVEXLive(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, CooledPcieLargeSensor, ::testing::ValuesIn(PCIE_ROWS),
                         [](const ::testing::TestParamInfo<PcieRow>& info) { return std::string(info.param.name); });

class CooledPcieWaitLargeSensor : public LargeCooled {
protected:
    sim::PcieCamera& card() { return *static_cast<sim::PcieCard&>(*device).camera(0); }
};

// A cancel while the card's DDR count stays below the frame ends the poll
// promptly with no frame; the next exposure gives a good one.
TEST_F(CooledPcieWaitLargeSensor, CancelDuringTheCountPoll) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(TALOM_PCIE, ZORVEX_STREAM_SINGLE));
    const Region r{40, 40, 32, 16};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_NO_FATAL_FAILURE(expectCancelEndsTheRead());
    Picture p;
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    ASSERT_EQ(readSingle(&p), 0u);
    expectPcieSensor(p, 1, 40, firstRow(TALOM, 40) + TALOM.top);
}

// A DDR count that never reaches the frame ends the poll at the deadline:
// the exposure plus the single-frame time-out.
TEST_F(CooledPcieWaitLargeSensor, CountThatNeverReachesTheFrameEndsAtTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42M_PCIE, ZORVEX_STREAM_SINGLE));
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, {0, 0, 16, 16}));
    card().pinDdrLevel(0);
    ASSERT_EQ(SetZORVEXSingleFrameTimeOut(h, 2000), 0u);
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    platform::clock::setScale(5);
    const double start = platform::clock::nowMs();
    ASSERT_EQ(ExpZORVEXSingleFrame(h), 0u);
    Picture p;
    EXPECT_EQ(readSingle(&p), ZORVEX_ERROR);
    const double took = platform::clock::nowMs() - start;
    EXPECT_GE(took, 2000);
    // A few more waits at most: the export tries the read again until its
    // own time limit.
    EXPECT_LT(took, 5 * 2020);
}

// GPS on writes FPGA 35 := 1 after the last read stopped the run: the
// camera's frame counter starts again at 0.
TEST_F(CooledPcieWaitLargeSensor, FrameCounterRestartsOnTheRunEdge) {
    ASSERT_NO_FATAL_FAILURE(openPcieIn(K42M_PCIE, ZORVEX_STREAM_SINGLE));
    const Region r{16, 8, 32, 8};
    ASSERT_NO_FATAL_FAILURE(setUp(16, 1, r));
    ASSERT_EQ(SetZORVEXParam(h, CONTROL_EXPOSETIME, 20000), 0u);
    const auto shot = [&] {
        Picture p;
        EXPECT_EQ(ExpZORVEXSingleFrame(h), 0u);
        EXPECT_EQ(readSingle(&p), 0u);
        return expectPcieSensor(p, 1, r.x, firstRow(K42M, r.y) + K42M.top);
    };
    EXPECT_EQ(shot(), 0);
    EXPECT_EQ(shot(), 1);
    ASSERT_EQ(SetZORVEXParam(h, CAM_GPSON, 1), 0u);
    EXPECT_EQ(shot(), 0);
    EXPECT_EQ(sim::cooledPcieRecord(*device).framesMade, 1u);
}

}  // namespace

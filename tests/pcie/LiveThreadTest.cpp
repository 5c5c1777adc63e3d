// The PCIe reading thread against the simulated camera, with the test in the
// I/O thread's place: it drains the FIFO into the parser.
#include <gtest/gtest.h>

#include "PcieFixture.h"
#include "tests/support/LogCapture.h"
#include "transport/CMOSDLL.h"

namespace {

using pcietest::DEPTH;
using pcietest::HEIGHT;
using pcietest::waitFor;
using pcietest::WIDTH;

constexpr double WAIT_MS = 120000;  // platform ms; only a failing test waits that long

class PcieLiveTestThreaded : public pcietest::PcieTest {
protected:
    CYDEV& startLive(uint32_t fifoBlocks) {
        CYDEV& d = stream(WIDTH, HEIGHT, DEPTH, 2 * uint64_t{PCIE_BLOCK_BYTES});
        camera->fifo = new PCIEFrameFifo;
        EXPECT_TRUE(camera->fifo->Allocate(fifoBlocks * PCIE_BLOCK_BYTES));
        d.Live = 1;
        EXPECT_TRUE(StartPCIEThread(camera.get()));
        EXPECT_EQ(d.pcieThreadRunning.load(), 1);
        return d;
    }

    // The thread is back to polling a DDR that holds less than 16 MiB.
    bool polling(const test::LogCapture& log, size_t polls = 2) {
        return waitFor([&] { return log.count("ZORVEX|PCIEIO|Sleep100") >= polls; }, WAIT_MS);
    }

    void stopLive(CYDEV& d) {
        d.Live = 0;
        ASSERT_TRUE(waitFor([&] { return d.pcieThreadRunning.load() == 0; }, WAIT_MS));
    }

    // Three frames of two blocks: the last block waits in the DDR (15 MiB is
    // not more than 16 MiB), the other five in the FIFO.
    CYDEV& readThreeFrames(const test::LogCapture& log) {
        EXPECT_EQ(sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 3), 3u);
        CYDEV& d = startLive(6);
        EXPECT_TRUE(waitFor([&] { return camera->fifo->GetValidLen() == 5 * PCIE_BLOCK_BYTES; }, WAIT_MS));
        EXPECT_TRUE(polling(log));
        return d;
    }

    // The five blocks make two whole frames; the stream stops.
    void expectTwoFramesQueued(CYDEV& d) {
        EXPECT_EQ(drain(), std::vector<int32_t>(5, 0));
        stopLive(d);
        std::vector<uint8_t> frame(PCIE_BLOCK_BYTES);
        for (uint32_t n = 0; n < 2; ++n) {
            ASSERT_EQ(d.imagequeue.Get(frame.data(), PCIE_BLOCK_BYTES), PCIE_BLOCK_BYTES);
            EXPECT_TRUE(pcietest::matchesPixelCode(frame.data(), WIDTH, HEIGHT, n));
        }
    }

    // Passes every block the FIFO holds to the parser; answers the results.
    std::vector<int32_t> drain() {
        std::vector<int32_t> results;
        std::vector<uint8_t> block(PCIE_BLOCK_BYTES);
        uint32_t n = 0;
        while (camera->fifo->GetValidLen() > 0 && QPCIEReadForData(camera.get(), block.data(), &n)) {
            results.push_back(QPCIECamImageParsing(0, block.data(), n));
        }
        return results;
    }
};

// Three frames of two blocks: two frames come out.
TEST_F(PcieLiveTestThreaded, BlocksBecomeQueuedFrames) {
    test::LogCapture log;
    CYDEV& d = readThreeFrames(log);
    ASSERT_NO_FATAL_FAILURE(expectTwoFramesQueued(d));
    EXPECT_EQ(sensor->ddrBytes(), uint64_t{PCIE_BLOCK_BYTES});
    EXPECT_EQ(sensor->startCommands(), 6u);  // one before the first block, one after each
    EXPECT_EQ(card->log().count(sim::LogEntry::Kind::PortReset), 1u);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|PCIEThread|recvd = 3932160"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|PCIEThread|44 44 55 55 22 dd 11"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|PCIEThread|exit"));
}

// A single-frame read while the reading thread owns the card's data channel
// and the block it receives into answers false at once: the card is not
// reset, nothing is received, and the live frames come on whole.
TEST_F(PcieLiveTestThreaded, SingleFrameReadRefusedWhileTheThreadReads) {
    test::LogCapture log;
    CYDEV& d = readThreeFrames(log);
    const size_t resets = card->log().count(sim::LogEntry::Kind::PortReset), receives = received(1);
    std::vector<uint8_t> destination(static_cast<size_t>(d.frameLen.load()) + PCIE_BLOCK_BYTES);
    EXPECT_FALSE(QPCIEReadForDatasingle(camera.get(), destination.data(), static_cast<uint32_t>(d.frameLen.load()),
                                        nullptr));
    EXPECT_EQ(card->log().count(sim::LogEntry::Kind::PortReset), resets);
    EXPECT_EQ(received(1), receives);
    EXPECT_EQ(sensor->ddrBytes(), uint64_t{PCIE_BLOCK_BYTES});
    expectTwoFramesQueued(d);
}

// A FIFO with room for two blocks: the other three are dropped and counted,
// and the two held are never overwritten.
TEST_F(PcieLiveTestThreaded, FullFifoDropsBlocks) {
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 3);
    test::LogCapture log;
    CYDEV& d = startLive(2);
    ASSERT_TRUE(waitFor([&] { return losses().fifoFull == 3; }, WAIT_MS));
    ASSERT_TRUE(polling(log));
    EXPECT_EQ(camera->fifo->GetValidLen(), 2 * PCIE_BLOCK_BYTES);
    EXPECT_TRUE(log.contains("ZORVEX|PCIEIO|PCIEThread|fifo full, block dropped"));
    EXPECT_EQ(drain(), (std::vector<int32_t>{0, 0}));
    stopLive(d);
    std::vector<uint8_t> frame(PCIE_BLOCK_BYTES);
    ASSERT_EQ(d.imagequeue.Get(frame.data(), PCIE_BLOCK_BYTES), PCIE_BLOCK_BYTES);
    EXPECT_TRUE(pcietest::matchesPixelCode(frame.data(), WIDTH, HEIGHT, 0));
}

// A receive cut short is dropped, not queued: the FIFO keeps whole blocks.
TEST_F(PcieLiveTestThreaded, ShortBlockIsDropped) {
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 2);
    card->faults().shortBulk(1, 4096);
    test::LogCapture log;
    CYDEV& d = startLive(6);
    ASSERT_TRUE(waitFor([&] { return camera->fifo->GetValidLen() == 2 * PCIE_BLOCK_BYTES; }, WAIT_MS));
    ASSERT_TRUE(polling(log));
    stopLive(d);
    EXPECT_EQ(losses().shortBlock, 1u);
    EXPECT_EQ(losses().fifoFull, 0u);
    EXPECT_TRUE(log.contains("ZORVEX|PCIEIO|PCIEThread|short block dropped recvd = 1024 drops"));
    // The rest of frame 0 starts without a head; frame 1 is found again.
    EXPECT_EQ(drain(), (std::vector<int32_t>{-1, 0}));
}

// A camera whose DDR stays empty: stopping ends the thread at its next poll.
TEST_F(PcieLiveTestThreaded, StopEndsThePollOfAStalledCamera) {
    platform::clock::setScale(4);
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 2);
    sensor->setStalled(true);
    test::LogCapture log;
    CYDEV& d = startLive(6);
    ASSERT_TRUE(polling(log, 3));
    // Within one receive time-out (4 x 500 ms), the bound of a stop on a
    // camera that delivers; at the real rate, so that the room past the
    // next poll outlasts a starved process.
    platform::clock::setScale(1);
    const double stopped = platform::clock::nowMs();
    d.Live = 0;
    ASSERT_TRUE(waitFor([&] { return d.pcieThreadRunning.load() == 0; }, WAIT_MS));
    EXPECT_LT(platform::clock::nowMs() - stopped, 2000.0);
    EXPECT_EQ(received(1), 0u);
    EXPECT_EQ(camera->fifo->GetValidLen(), 0u);
}

TEST_F(PcieLiveTestThreaded, ThreadNeedsARecordAndACard) {
    ZRVPCIEHANDLE stranger;
    EXPECT_FALSE(StartPCIEThread(&stranger));
    CYDEV& d = record();
    camera->card = nullptr;
    EXPECT_FALSE(StartPCIEThread(camera.get()));
    EXPECT_EQ(d.pcieThreadRunning.load(), 0);
}

}  // namespace

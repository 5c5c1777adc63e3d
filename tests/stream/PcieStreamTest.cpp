// The I/O thread's PCIe branch: a simulated PCIe camera streams through the
// reading thread, the block FIFO and the PCIe parser into the queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "DeviceFixture.h"
#include "sim/bus/PcieCard.h"
#include "sim/bus/PcieFrame.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/fpga.h"

namespace {

using namespace streamtest;

constexpr uint16_t kProduct = 0xC414;
// Two blocks per frame: the image fills the first, the tail opens the second.
constexpr uint32_t kPcieWidth = 2048, kPcieHeight = 3840;

class PcieStreamTestThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        card = std::make_shared<sim::PcieCard>("STREAMPCIE", 3);
        sensor = card->addCamera(kProduct, Bytes(16, 0x42));
        ASSERT_FALSE(sim::SimBus::instance().plug(FPGA_DRIVER_GUID, card).empty());
        board = std::make_unique<ZRVPCIEDEVICE>();
        ASSERT_NE(board->Open(0), nullptr);
        pcie = std::make_unique<ZRVPCIEHANDLE>();
        pcie->data_ch = 1;
        pcie->ctrl_ch = 2;
        pcie->card = board.get();
        CYDEV& d = cydev[kRecord];
        d.handle = pcie.get();
        d.vid = 0x6618;
        d.pid = kProduct;
        d.ioType = ZORVEX_USBTYPE_PCIE;
        object = std::make_unique<TestCamera>(kPcieWidth * kPcieHeight * 2 + 2 * PCIE_BLOCK_BYTES);
        d.qcam = object.get();
        ASSERT_TRUE(d.imagequeue.Initialize(queueSizeFor(kPcieWidth, kPcieHeight)));
    }

    void TearDown() override {
        StopAsyQCamLive(pcie.get());
        clearRecord(kRecord);
        pcie.reset();
        board.reset();
        sim::SimBus::instance().unplugAll();
    }

    std::shared_ptr<sim::PcieCard> card;
    std::shared_ptr<sim::PcieCamera> sensor;
    std::unique_ptr<ZRVPCIEDEVICE> board;
    std::unique_ptr<ZRVPCIEHANDLE> pcie;
    std::unique_ptr<TestCamera> object;
    test::LogCapture log;
};

// Three frames of two blocks: the last block stays in the camera (the
// reading thread waits for more than 16 MiB), so two frames arrive.
TEST_F(PcieStreamTestThreaded, FramesArriveThroughTheReadingThread) {
    ASSERT_EQ(sensor->injectFrames(kPcieWidth, kPcieHeight, 16, 3), 3u);
    ASSERT_EQ(InitAsyQCamLive(pcie.get(), kPcieWidth, kPcieHeight, 16, 0), 0);
    ASSERT_NE(pcie->fifo, nullptr);
    EXPECT_EQ(pcie->fifo->GetSize(), PCIE_FIFO_SIZE);
    ASSERT_TRUE(BeginAsyQCamLive(pcie.get()));
    const sim::FrameFormat f = sim::FrameFormat::ee(kPcieWidth, kPcieHeight, 16, 0);
    Bytes frame(f.frameLength());
    for (uint32_t n = 0; n < 2; ++n) {
        ASSERT_TRUE(eventually([&] { return ReadAsyQCamLiveFrame(pcie.get(), frame.data()) == frame.size(); }))
            << "frame " << n;
        expectPixels(frame, f, n, frame.size());
    }
    EXPECT_EQ(StopAsyQCamLive(pcie.get()), 0u);
    CYDEV& d = cydev[kRecord];
    EXPECT_EQ(d.ioThreadRunning.load(), 0);
    EXPECT_EQ(d.pcieThreadRunning.load(), 0);
    EXPECT_EQ(pcie->fifo->GetSize(), PCIE_FIFO_SIZE) << "the stop keeps the FIFO for the next start";
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|IoThread|#2"));
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|IoThread|IoThread exit"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|PCIEThread|exit"));
}

// A stream started again, here for another geometry, reuses the FIFO and
// the block each side copies through (pages already mapped); a frame the
// earlier stream left in the FIFO never reaches the new one: the frames that
// come are whole, of the new geometry, the first the camera made for it.
TEST_F(PcieStreamTestThreaded, RestartReusesTheFifoAndDeliversOnlyTheNewStream) {
    ASSERT_EQ(sensor->injectFrames(kPcieWidth, kPcieHeight, 16, 3), 3u);
    ASSERT_EQ(InitAsyQCamLive(pcie.get(), kPcieWidth, kPcieHeight, 16, 0), 0);
    ASSERT_TRUE(BeginAsyQCamLive(pcie.get()));
    Bytes frame(sim::FrameFormat::ee(kPcieWidth, kPcieHeight, 16, 0).frameLength());
    ASSERT_TRUE(eventually([&] { return ReadAsyQCamLiveFrame(pcie.get(), frame.data()) == frame.size(); }));
    ASSERT_EQ(StopAsyQCamLive(pcie.get()), 0u);
    PCIEFrameFifo* fifo = pcie->fifo;
    ASSERT_NE(fifo, nullptr);
    const uint8_t* receiveBlock = fifo->ReceiveBlock();
    const uint8_t* takeBlock = fifo->TakeBlock();

    // One block a frame from here on; the one left behind is numbered past
    // every frame the camera makes below.
    constexpr uint32_t kHalfHeight = kPcieHeight / 2;
    const sim::PcieFrame leftBehind{kPcieWidth, kHalfHeight, 16, 99};
    ASSERT_EQ(leftBehind.blocks(), 1u);
    ASSERT_TRUE(fifo->Put(leftBehind.block(0).data(), PCIE_BLOCK_BYTES));
    sensor->discardDdr();
    ASSERT_EQ(InitAsyQCamLive(pcie.get(), kPcieWidth, kHalfHeight, 16, 0), 0);
    EXPECT_EQ(pcie->fifo, fifo);
    EXPECT_EQ(fifo->ReceiveBlock(), receiveBlock);
    EXPECT_EQ(fifo->TakeBlock(), takeBlock);
    ASSERT_TRUE(BeginAsyQCamLive(pcie.get()));
    const sim::FrameFormat half = sim::FrameFormat::ee(kPcieWidth, kHalfHeight, 16, 0);
    Bytes smaller(half.frameLength());
    // The first read after the start drops what the earlier stream queued,
    // before the camera has made a frame: that frame would leave no room for
    // two of the smaller ones.
    EXPECT_EQ(ReadAsyQCamLiveFrame(pcie.get(), smaller.data()), 0xFFFFFFFFu);
    ASSERT_EQ(sensor->injectFrames(kPcieWidth, kHalfHeight, 16, 3), 3u);  // frames 3, 4 and 5
    // The reading thread leaves the last block in the camera: two frames come.
    for (uint32_t n = 3; n <= 4; ++n) {
        ASSERT_TRUE(eventually([&] { return ReadAsyQCamLiveFrame(pcie.get(), smaller.data()) == smaller.size(); }))
            << "frame " << n;
        expectPixels(smaller, half, n, smaller.size());
    }
    EXPECT_EQ(StopAsyQCamLive(pcie.get()), 0u);
}

// A card pulled out while it streams: its receives end as time-outs, so the
// reading thread goes on polling the DDR level at its pace, without a spin;
// frames that come out are whole; the stop ends both threads; a card plugged in again opens
// and streams.
TEST_F(PcieStreamTestThreaded, UnpluggedCardStaysQuietAndStreamsAgainOncePluggedIn) {
    constexpr double kWindowMs = 4000;  // platform time watched after the unplug
    const sim::FrameFormat f = sim::FrameFormat::ee(kPcieWidth, kPcieHeight, 16, 0);
    Bytes frame(f.frameLength());
    ASSERT_EQ(sensor->injectFrames(kPcieWidth, kPcieHeight, 16, 3), 3u);
    ASSERT_EQ(InitAsyQCamLive(pcie.get(), kPcieWidth, kPcieHeight, 16, 0), 0);
    ASSERT_TRUE(BeginAsyQCamLive(pcie.get()));
    ASSERT_TRUE(eventually([&] { return ReadAsyQCamLiveFrame(pcie.get(), frame.data()) == frame.size(); }));
    expectPixels(frame, f, 0, frame.size());

    platform::clock::setScale(100);
    log.clear();
    card->unplug();
    const double start = platform::clock::nowMs();
    const double end = start + kWindowMs;
    while (platform::clock::nowMs() < end) {
        if (ReadAsyQCamLiveFrame(pcie.get(), frame.data()) == frame.size()) expectPixels(frame, f, 1, frame.size());
        Sleep(1);
    }
    // Each round polls the camera's DDR level and pauses 5 ms: at most one
    // round per pause, however fast the machine. The thread goes on until
    // the count, so the bound is the platform time up to the count.
    const size_t rounds = log.count("ZORVEX|PCIEIO|GetPCIESingleDDRNumber|total");
    const double watched = platform::clock::nowMs() - start;
    std::printf("%zu reading-thread rounds in %.0f platform ms after the unplug\n", rounds, watched);
    EXPECT_LE(rounds, size_t(watched / 5) + 2);
    EXPECT_LT(log.count("ZORVEX|PCIEIO|PCIEThread"), 10u);
    // The stop's deadline is platform time: at 100x it would be too short
    // for a starved host to schedule the threads it waits for.
    platform::clock::setScale(1);
    EXPECT_EQ(StopAsyQCamLive(pcie.get()), 0u);
    EXPECT_EQ(cydev[kRecord].pcieThreadRunning.load(), 0);

    sim::SimBus::instance().unplugAll();
    card = std::make_shared<sim::PcieCard>("STREAMPCIE", 3);
    sensor = card->addCamera(kProduct, Bytes(16, 0x42));
    ASSERT_FALSE(sim::SimBus::instance().plug(FPGA_DRIVER_GUID, card).empty());
    pcie->card = nullptr;
    board = std::make_unique<ZRVPCIEDEVICE>();
    ASSERT_NE(board->Open(0), nullptr);
    pcie->card = board.get();
    ASSERT_EQ(sensor->injectFrames(kPcieWidth, kPcieHeight, 16, 3), 3u);
    ASSERT_EQ(InitAsyQCamLive(pcie.get(), kPcieWidth, kPcieHeight, 16, 0), 0);
    ASSERT_TRUE(BeginAsyQCamLive(pcie.get()));
    ASSERT_TRUE(eventually([&] { return ReadAsyQCamLiveFrame(pcie.get(), frame.data()) == frame.size(); }));
    expectPixels(frame, f, 0, frame.size());
    EXPECT_EQ(StopAsyQCamLive(pcie.get()), 0u);
}

}  // namespace

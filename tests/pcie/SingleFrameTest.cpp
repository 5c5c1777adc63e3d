// The direct single-frame read against the simulated camera.
#include <gtest/gtest.h>

#include <future>

#include "PcieFixture.h"
#include "sim/bus/PcieFrame.h"
#include "tests/support/LogCapture.h"

namespace {

using pcietest::Bytes;
using pcietest::DEPTH;
using pcietest::HEIGHT;
using pcietest::WIDTH;

class PcieSingleTestThreaded : public pcietest::PcieTest {
protected:
    void SetUp() override {
        PcieTest::SetUp();
        CYDEV& d = record();
        ASSERT_EQ(InitSyncQCamSingle(camera.get(), WIDTH, HEIGHT, DEPTH), 0);
        frameLen = static_cast<uint32_t>(d.frameLen.load());
        destination.assign(frameLen + PCIE_BLOCK_BYTES, 0);
    }

    bool read(const std::atomic<uint8_t>* stop = nullptr) {
        return QPCIEReadForDatasingle(camera.get(), destination.data(), frameLen, stop);
    }

    // The frame's blocks as raw DDR blocks, so that a test can change them.
    std::vector<Bytes> blocks(uint32_t number) {
        sim::PcieFrame f;
        f.width = WIDTH;
        f.height = HEIGHT;
        f.depth = DEPTH;
        f.number = number;
        return {f.block(0), f.block(1)};
    }

    uint32_t frameLen = 0;
    Bytes destination;
};

TEST_F(PcieSingleTestThreaded, InitPreparesTheRecordForPcieFraming) {
    CYDEV& d = cydev[0];
    EXPECT_EQ(d.frameLen.load(), static_cast<int32_t>(PCIE_BLOCK_BYTES));
    EXPECT_EQ(Bytes(d.syncHead, d.syncHead + 8), Bytes(sim::kPcieHead, sim::kPcieHead + 8));
    EXPECT_EQ(Bytes(d.syncTail, d.syncTail + 8), Bytes(sim::kPcieTail, sim::kPcieTail + 8));
    EXPECT_EQ(d.syncLen, 8);
    EXPECT_EQ(d.endinglen, 16);
    // The product of 14304 x 10748 x 16 passes 2^31 before the division.
    EXPECT_EQ(InitSyncQCamSingle(camera.get(), 14304, 10748, 16), 0);
    EXPECT_EQ(d.frameLen.load(), 307478784);
    // A frame over 2 GiB does not fit the frame length: refused, nothing changes.
    EXPECT_EQ(InitSyncQCamSingle(camera.get(), 65535, 65535, 16), -1);
    EXPECT_EQ(d.frameLen.load(), 307478784);
    ZRVPCIEHANDLE stranger;
    EXPECT_EQ(InitSyncQCamSingle(&stranger, 1, 1, 8), -1);
}

TEST_F(PcieSingleTestThreaded, ReadsAFrameAcrossBlocks) {
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    test::LogCapture log;
    ASSERT_TRUE(read());
    EXPECT_TRUE(pcietest::matchesPixelCode(destination.data(), WIDTH, HEIGHT, 0));
    EXPECT_EQ(cydev[0].tailFound, 1);
    EXPECT_EQ(sensor->startCommands(), 2u);  // one per block
    EXPECT_EQ(card->log().count(sim::LogEntry::Kind::PortReset), 1u);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|QPCIEReadForDatasingle|ffffffffffffffffffffffffffffffffffffffffffffffffff"));
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO|InitSyncQCamSingle|recvd 3932160 recvd_tmp 0 len 25000"));
}

// Frames of other geometries in a row (three blocks, one, two, three
// again) come whole through the one block the camera keeps for receiving:
// each holds its own pixels and its tail.
TEST_F(PcieSingleTestThreaded, FramesOfOtherGeometriesComeWholeThroughTheKeptBlock) {
    struct Shape {
        uint32_t width, height;
    };
    const Shape shapes[] = {{WIDTH, 2 * HEIGHT}, {640, 480}, {WIDTH, HEIGHT}, {WIDTH, 2 * HEIGHT}};
    const uint8_t* kept = nullptr;
    for (uint32_t n = 0; n < 4; ++n) {
        const Shape& s = shapes[n];
        SCOPED_TRACE(testing::Message() << "frame " << n << ": " << s.width << " x " << s.height);
        ASSERT_EQ(InitSyncQCamSingle(camera.get(), static_cast<int32_t>(s.width), static_cast<int32_t>(s.height), DEPTH),
                  0);
        frameLen = static_cast<uint32_t>(cydev[0].frameLen.load());
        destination.assign(frameLen + PCIE_BLOCK_BYTES, 0xA5);
        ASSERT_EQ(sensor->injectFrames(s.width, s.height, DEPTH, 1), 1u);
        ASSERT_TRUE(read());
        EXPECT_TRUE(pcietest::matchesPixelCode(destination.data(), s.width, s.height, n));
        EXPECT_EQ(cydev[0].tailFound, 1);
        ASSERT_NE(camera->fifo, nullptr);
        if (kept == nullptr) kept = camera->fifo->ReceiveBlock();
        EXPECT_EQ(camera->fifo->ReceiveBlock(), kept);
    }
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(sensor->ddrBytes(), 0u);
}

// The block before the frame does not count towards the frame: the read
// takes both blocks of the frame and finds the tail.
TEST_F(PcieSingleTestThreaded, HeadlessBlockIsSkippedWithoutAStartCommand) {
    ASSERT_TRUE(sensor->injectBlock(Bytes(64, 0x33)));
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    test::LogCapture log;
    ASSERT_TRUE(read());
    EXPECT_TRUE(pcietest::matchesPixelCode(destination.data(), WIDTH, HEIGHT, 0));
    EXPECT_EQ(sensor->startCommands(), 2u);
    EXPECT_EQ(received(1), 3u);
    EXPECT_TRUE(log.hasLine("ZORVEX|PCIEIO||QPCIEReadForDatasingle|33 33 33 33 33 33 33"));
}

TEST_F(PcieSingleTestThreaded, WrongTailFailsTheRead) {
    std::vector<Bytes> frame = blocks(0);
    frame[1][16 + 7] ^= 0xFF;  // the tail's last byte
    for (Bytes& b : frame) ASSERT_TRUE(sensor->injectBlock(std::move(b)));
    EXPECT_FALSE(read());
    EXPECT_EQ(cydev[0].tailFound, 0);
}

TEST_F(PcieSingleTestThreaded, StopFlagEndsTheReadAfterTheNextReceive) {
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    std::atomic<uint8_t> stop{1};
    EXPECT_FALSE(read(&stop));
    EXPECT_EQ(received(1), 1u);
    EXPECT_EQ(sensor->ddrBytes(), uint64_t{PCIE_BLOCK_BYTES});
}

TEST_F(PcieSingleTestThreaded, ShortOrMissingBlockFailsTheRead) {
    platform::clock::setScale(1000);  // the receive waits 25 s for a block that never comes
    sensor->injectFrames(WIDTH, HEIGHT, DEPTH, 1);
    card->faults().shortBulk(1, PCIE_BLOCK_BYTES - 4);
    EXPECT_FALSE(read());

    // The second block of the frame is all that is left: no head ever comes,
    // and the next receive times out.
    platform::recorder::clearAll();
    EXPECT_FALSE(read());
    EXPECT_TRUE(pcietest::consoleHas("Operation timed out or was aborted\n"));
    EXPECT_EQ(sensor->ddrBytes(), 0u);
}

// The card pulled out while the read waits for a block: the receive ends as
// a time-out and the read fails at once, writing nothing past the frame.
TEST_F(PcieSingleTestThreaded, UnplugDuringTheReadFailsIt) {
    auto reading = std::async(std::launch::async, [&] { return read(); });
    ASSERT_TRUE(pcietest::waitFor([&] { return card->pendingReceives() == 1; }, 10000));
    card->unplug();
    EXPECT_FALSE(reading.get());
    EXPECT_FALSE(read()) << "and so does the next one";
}

}  // namespace

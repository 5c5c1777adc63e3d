// The block FIFO and the I/O thread's side of it.
#include <gtest/gtest.h>

#include "PcieFixture.h"

namespace {

using pcietest::Bytes;

Bytes block(uint8_t fill) { return Bytes(PCIE_BLOCK_BYTES, fill); }

uint8_t take(PCIEFrameFifo& fifo) {
    Bytes out(PCIE_BLOCK_BYTES, 0);
    uint32_t n = 0;
    EXPECT_EQ(fifo.Get(out.data(), &n), PCIE_BLOCK_BYTES);
    EXPECT_EQ(n, PCIE_BLOCK_BYTES);
    EXPECT_EQ(out.front(), out.back());
    return out.front();
}

TEST(PcieFifoTestThreaded, MovesWholeBlocksInOrderAcrossTheEnd) {
    PCIEFrameFifo fifo;
    ASSERT_TRUE(fifo.Allocate(3 * PCIE_BLOCK_BYTES));
    for (uint8_t i = 1; i <= 3; ++i) EXPECT_TRUE(fifo.Put(block(i).data(), PCIE_BLOCK_BYTES));
    EXPECT_EQ(fifo.GetValidLen(), 3 * PCIE_BLOCK_BYTES);
    // Full: the oldest unread block is not overwritten.
    EXPECT_FALSE(fifo.Put(block(4).data(), PCIE_BLOCK_BYTES));
    EXPECT_EQ(fifo.GetValidLen(), 3 * PCIE_BLOCK_BYTES);
    EXPECT_EQ(take(fifo), 1);
    EXPECT_TRUE(fifo.Put(block(4).data(), PCIE_BLOCK_BYTES));  // lands at the start again
    EXPECT_EQ(take(fifo), 2);
    EXPECT_EQ(take(fifo), 3);
    EXPECT_EQ(take(fifo), 4);
    Bytes out(PCIE_BLOCK_BYTES);
    uint32_t n = 1;
    EXPECT_EQ(fifo.Get(out.data(), &n), 0u);
    EXPECT_EQ(n, 0u);
}

TEST(PcieFifoTestThreaded, KeepsWholeBlockAlignment) {
    PCIEFrameFifo fifo;
    EXPECT_FALSE(fifo.Allocate(PCIE_BLOCK_BYTES - 1));
    EXPECT_EQ(fifo.GetSize(), 0u);
    ASSERT_TRUE(fifo.Allocate(2 * PCIE_BLOCK_BYTES + 100));
    EXPECT_EQ(fifo.GetSize(), 2 * PCIE_BLOCK_BYTES);
    EXPECT_TRUE(fifo.Allocate(PCIE_FIFO_SIZE));  // storage is kept
    EXPECT_EQ(fifo.GetSize(), 2 * PCIE_BLOCK_BYTES);
    // A short block would shift every later block off the storage's end.
    EXPECT_FALSE(fifo.Put(block(1).data(), PCIE_BLOCK_BYTES - 4));
    EXPECT_EQ(fifo.GetValidLen(), 0u);
    fifo.Free();
    EXPECT_EQ(fifo.GetSize(), 0u);
    EXPECT_FALSE(fifo.Put(block(1).data(), PCIE_BLOCK_BYTES));
}

// The FIFO only ever holds whole blocks, so "more than 0xEFFFFF held" means
// one block; with less the call waits 2 ms and answers false.
TEST(PcieFifoTestThreaded, ReadForDataDeliversOnlyAWholeBlock) {
    ZRVPCIEHANDLE camera;
    camera.fifo = new PCIEFrameFifo;
    ASSERT_TRUE(camera.fifo->Allocate(PCIE_FIFO_SIZE));
    Bytes out(PCIE_BLOCK_BYTES);
    uint32_t length = 7;
    const double before = platform::clock::nowMs();
    EXPECT_FALSE(QPCIEReadForData(&camera, out.data(), &length));
    EXPECT_GE(platform::clock::nowMs() - before, 2.0);
    EXPECT_EQ(length, 0u);

    ASSERT_TRUE(camera.fifo->Put(block(9).data(), PCIE_BLOCK_BYTES));
    EXPECT_TRUE(QPCIEReadForData(&camera, out.data(), &length));
    EXPECT_EQ(length, PCIE_BLOCK_BYTES);
    EXPECT_EQ(out[PCIE_BLOCK_BYTES - 1], 9);
    EXPECT_EQ(camera.fifo->GetValidLen(), 0u);

    EXPECT_FALSE(QPCIEReadForData(nullptr, out.data(), &length));
}

}  // namespace

// Behaviours of the simulated card and camera that the other tests rely on.
#include <gtest/gtest.h>

#include "PcieFixture.h"

namespace {

using pcietest::Bytes;

using SimCardTest = pcietest::PcieTest;

int32_t receiveBlock(ZRVPCIEDEVICE& device, Bytes* block, uint64_t timeoutMs) {
    block->assign(PCIE_BLOCK_BYTES, 0);
    return device.Recv(1, block->data(), PCIE_BLOCK_WORDS, timeoutMs);
}

// The default serves every waiting block once DMA is on; strict mode needs a
// start command per block.
TEST_F(SimCardTest, StrictStartServesOneBlockPerCommand) {
    platform::clock::setScale(50);
    Bytes block;
    for (uint8_t fill : {1, 2, 3}) ASSERT_TRUE(sensor->injectBlock(Bytes(PCIE_BLOCK_BYTES, fill)));
    EXPECT_EQ(receiveBlock(*device, &block, 100), 0);  // DMA off
    SendStartCommand(camera.get(), 500);
    EXPECT_EQ(receiveBlock(*device, &block, 100), static_cast<int32_t>(PCIE_BLOCK_WORDS));
    EXPECT_EQ(receiveBlock(*device, &block, 100), static_cast<int32_t>(PCIE_BLOCK_WORDS));
    EXPECT_EQ(block.back(), 2);

    sensor->setStrictStart(true);
    device->Reset();
    SendStartCommand(camera.get(), 500);
    ASSERT_TRUE(sensor->injectBlock(Bytes(PCIE_BLOCK_BYTES, 4)));
    EXPECT_EQ(receiveBlock(*device, &block, 100), static_cast<int32_t>(PCIE_BLOCK_WORDS));
    EXPECT_EQ(block.back(), 3);
    EXPECT_EQ(receiveBlock(*device, &block, 100), 0);
    SendStartCommand(camera.get(), 500);
    EXPECT_EQ(receiveBlock(*device, &block, 100), static_cast<int32_t>(PCIE_BLOCK_WORDS));
    EXPECT_EQ(block.back(), 4);
}

// Blocks laid end to end in one buffer come out one by one, in order; a
// buffer of part of a block, or more than the DDR holds, adds nothing.
TEST_F(SimCardTest, BlocksOfOneBufferServedInOrder) {
    platform::clock::setScale(50);
    auto three = std::make_shared<Bytes>(3 * PCIE_BLOCK_BYTES);
    for (size_t b = 0; b < 3; ++b) (*three)[(b + 1) * PCIE_BLOCK_BYTES - 1] = static_cast<uint8_t>(b + 1);
    EXPECT_FALSE(sensor->injectBlocks(std::make_shared<Bytes>(PCIE_BLOCK_BYTES + 1)));
    EXPECT_FALSE(sensor->injectBlocks(std::make_shared<Bytes>((sim::PcieCamera::kDdrBlocks + 1) * PCIE_BLOCK_BYTES)));
    EXPECT_EQ(sensor->ddrBytes(), 0u);
    ASSERT_TRUE(sensor->injectBlocks(three));
    EXPECT_EQ(sensor->ddrBytes(), 3u * PCIE_BLOCK_BYTES);
    SendStartCommand(camera.get(), 500);
    Bytes block;
    for (uint8_t b = 1; b <= 3; ++b) {
        ASSERT_EQ(receiveBlock(*device, &block, 100), static_cast<int32_t>(PCIE_BLOCK_WORDS));
        EXPECT_EQ(block.back(), b);
    }
}

// With checking on, a register packet with a wrong check word is ignored.
TEST_F(SimCardTest, CheckWordModeIgnoresBadPackets) {
    sensor->setCheckWords(true);
    WriteCameraRegister(camera.get(), 3, 0x42);
    EXPECT_EQ(sensor->regs()[3], 0x42);
    Bytes bad = sent(2).back();
    bad[20] = 0x43;  // register 4, check word unchanged
    device->Send(2, bad.data(), 12, 0, 1, 500);
    EXPECT_EQ(sensor->regs()[4], 0);
}

// The tunnel has no direction bit: the camera infers it from the code.
TEST_F(SimCardTest, VendorDirectionFollowsTheRequestCode) {
    struct Case {
        uint8_t request;
        uint16_t length;
        uint8_t requestType;
    };
    const Case cases[] = {{0xD5, 64, 0xC0}, {0xB7, 1, 0xC0}, {0xF2, 1, 0xC0},
                          {0xB9, 1, 0x40},  {0x10, 8, 0x40}, {0x10, 1, 0xC0}};
    const Bytes data(64, 0);
    for (const Case& c : cases) {
        card->log().clear();
        VendCommand(camera.get(), c.request, 0, 0, c.length, data.data(), nullptr);
        const std::vector<sim::LogEntry> controls = card->log().controls(c.request);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0].requestType, c.requestType) << std::hex << int{c.request} << " length " << c.length;
    }
}

TEST(SimPcieFrameTest, FrameIsLaidOutInWholeBlocks) {
    sim::PcieFrame f;
    f.width = 9600;
    f.height = 6422;
    f.depth = 16;
    EXPECT_EQ(f.imageBytes(), 123302400u);
    EXPECT_EQ(f.blocks(), 8u);
    // The tail sits at byte 13,201,936 of block 7, padding follows.
    const Bytes last = f.block(7);
    EXPECT_EQ(Bytes(last.begin() + 13201936, last.begin() + 13201944), Bytes(sim::kPcieTail, sim::kPcieTail + 8));
    EXPECT_EQ(PCIE_BLOCK_BYTES - 13201944u, 2526696u);
    EXPECT_EQ(last.back(), 0);
}

}  // namespace

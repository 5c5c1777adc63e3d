// The PCIe frame parser fed block by block.
#include <gtest/gtest.h>

#include "PcieFixture.h"
#include "sim/bus/PcieFrame.h"
#include "tests/support/LogCapture.h"
#include "transport/CMOSDLL.h"

namespace {

using pcietest::Bytes;
using pcietest::DEPTH;
using pcietest::HEIGHT;
using pcietest::WIDTH;

class PcieParserTest : public pcietest::PcieTest {
protected:
    static sim::PcieFrame frame(uint32_t width, uint32_t height, uint32_t depth, uint32_t number) {
        sim::PcieFrame f;
        f.width = width;
        f.height = height;
        f.depth = depth;
        f.number = number;
        return f;
    }

    // Parses every block of the frame except `skipped`; answers the results.
    std::vector<int32_t> feed(const sim::PcieFrame& f, uint64_t skipped = UINT64_MAX) {
        std::vector<int32_t> results;
        for (uint64_t b = 0; b < f.blocks(); ++b) {
            if (b == skipped) continue;
            const Bytes bytes = f.block(b);
            results.push_back(QPCIECamImageParsing(0, bytes.data(), static_cast<uint32_t>(bytes.size())));
        }
        return results;
    }

    Bytes queued(CYDEV& d) {
        Bytes out(static_cast<size_t>(d.frameLen.load()));
        EXPECT_EQ(d.imagequeue.Get(out.data(), static_cast<uint32_t>(out.size())), out.size());
        return out;
    }
};

TEST_F(PcieParserTest, FramesOfTwoAndThreeBlocksAreQueued) {
    struct Case {
        uint32_t width, height;
    };
    // Tail in block 1 at byte 16; tail in block 2 at byte 1,310,736.
    for (const Case c : {Case{WIDTH, HEIGHT}, Case{4096, 4000}}) {
        SCOPED_TRACE(c.width);
        CYDEV& d = stream(c.width, c.height, 16, 3 * uint64_t{PCIE_BLOCK_BYTES});
        const sim::PcieFrame f = frame(c.width, c.height, 16, 5);
        test::LogCapture log;
        EXPECT_EQ(feed(f), std::vector<int32_t>(f.blocks(), 0));
        EXPECT_EQ(d.imagequeue.GetDataLen(), static_cast<uint32_t>(d.frameLen.load()));
        EXPECT_TRUE(pcietest::matchesPixelCode(queued(d).data(), c.width, c.height, 5));
        EXPECT_EQ(d.RawDataLen.load(), 0);
        EXPECT_EQ(d.headFound, 0);
        EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicHead = 0"));
        EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|PCIEPicTail22 dd 11 ee 77 77 66"));
        d.imagequeue.Free();
    }
    EXPECT_EQ(losses().noHead + losses().parseError + losses().noTail, 0u);
}

TEST_F(PcieParserTest, LostFramesAreCountedAndLogged) {
    CYDEV& d = stream(4096, 4000, 16, 3 * uint64_t{PCIE_BLOCK_BYTES});
    test::LogCapture log;
    // A block without a head while none is pending.
    const Bytes zeros(PCIE_BLOCK_BYTES, 0);
    EXPECT_EQ(QPCIECamImageParsing(0, zeros.data(), PCIE_BLOCK_BYTES), -1);
    EXPECT_EQ(losses().noHead, 1u);
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|no PCIEPicHead loser " +
                            std::to_string(start.noHead) + "\n"));

    // The middle block went missing: the tail comes a block early.
    feed(frame(4096, 4000, 16, 1), 1);
    EXPECT_EQ(losses().parseError, 1u);
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|parse error loser " +
                            std::to_string(start.parseError) + "\n"));

    // A tail that is not where it belongs.
    const sim::PcieFrame f = frame(4096, 4000, 16, 2);
    for (uint64_t b = 0; b < f.blocks(); ++b) {
        Bytes bytes = f.block(b);
        if (b == 2) bytes[f.imageBytes() % PCIE_BLOCK_BYTES + 16] ^= 0xFF;
        QPCIECamImageParsing(0, bytes.data(), PCIE_BLOCK_BYTES);
    }
    EXPECT_EQ(losses().noTail, 1u);
    EXPECT_TRUE(log.hasLine("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|no PCIEPicTail loser " +
                            std::to_string(start.noTail) + "\n"));

    // None of them was queued, and the next good frame is.
    EXPECT_EQ(d.imagequeue.GetDataLen(), 0u);
    feed(frame(4096, 4000, 16, 3));
    EXPECT_TRUE(pcietest::matchesPixelCode(queued(d).data(), 4096, 4000, 3));
}

// Assembly stops at the buffer's end: the frame is dropped as a parse error.
TEST_F(PcieParserTest, AssemblyNeverPassesTheBufferEnd) {
    constexpr uint64_t CAPACITY = PCIE_BLOCK_BYTES - 8;  // 8 bytes short of the frame
    CYDEV& d = stream(WIDTH, HEIGHT, DEPTH, PCIE_BLOCK_BYTES + 64);
    d.rawDataCapacity = CAPACITY;  // what lies past it is a guard
    std::fill(raw.begin() + CAPACITY, raw.end(), 0xA5);
    test::LogCapture log;
    EXPECT_EQ(feed(frame(WIDTH, HEIGHT, DEPTH, 0)), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Bytes(raw.begin() + CAPACITY, raw.end()), Bytes(raw.size() - CAPACITY, 0xA5));
    EXPECT_EQ(losses().parseError, 1u);
    EXPECT_TRUE(log.contains("ZORVEXRD|CMOSDLL|QPCIECamImageParsing|rawData full"));
    EXPECT_EQ(d.RawDataLen.load(), 0);
    EXPECT_EQ(d.headFound, 0);
    EXPECT_EQ(d.imagequeue.GetDataLen(), 0u);
}

TEST_F(PcieParserTest, ThirdFrameIsDroppedWhileTwoAreQueued) {
    CYDEV& d = stream(WIDTH, HEIGHT, DEPTH, 2 * uint64_t{PCIE_BLOCK_BYTES});
    for (uint32_t n = 0; n < 3; ++n) feed(frame(WIDTH, HEIGHT, DEPTH, n));
    EXPECT_EQ(d.imagequeue.GetDataLen(), 2 * PCIE_BLOCK_BYTES);
    EXPECT_TRUE(pcietest::matchesPixelCode(queued(d).data(), WIDTH, HEIGHT, 0));
    EXPECT_TRUE(pcietest::matchesPixelCode(queued(d).data(), WIDTH, HEIGHT, 1));
    EXPECT_EQ(losses().parseError, 0u);
}

// frameLen mod 0xF00000 = 0xF00000 - 12: the tail would start 4 bytes past
// the end of the block the parser looks in. It is never read there.
TEST_F(PcieParserTest, TailPositionPastTheBlockIsNotRead) {
    const uint32_t width = 2621439, height = 12;  // 8 bits: 2 * 0xF00000 - 12 bytes
    CYDEV& d = stream(width, height, 8, 3 * uint64_t{PCIE_BLOCK_BYTES});
    ASSERT_EQ(d.frameLen.load(), static_cast<int32_t>(2 * PCIE_BLOCK_BYTES - 12));
    EXPECT_EQ(feed(frame(width, height, 8, 0)), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(losses().noTail, 1u);
    EXPECT_EQ(d.imagequeue.GetDataLen(), 0u);
}

}  // namespace

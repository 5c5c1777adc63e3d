#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "tests/support/LogCapture.h"
#include "core/UnlockImageQueue.h"

namespace {

std::vector<uint8_t> pattern(size_t length, uint8_t seed) {
    std::vector<uint8_t> v(length);
    for (size_t i = 0; i < length; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

TEST(UnlockImageQueueThreaded, SizeIsRoundedUpToAPowerOfTwo) {
    struct Case {
        uint32_t requested;
        bool ok;
        uint32_t size;
    };
    const Case cases[] = {
        {0, true, 0},
        {1, true, 1},
        {3, true, 4},
        {3000000, true, 4194304},
        {4194304, true, 4194304},
        {4194305, true, 8388608},
        // Above 2^31 the next power of two does not fit the 32-bit counters.
        {0x80000001u, false, 0},
        {0xFFFFFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        UnlockImageQueue q;
        EXPECT_EQ(q.Initialize(c.requested), c.ok);
        EXPECT_EQ(q.m_nsize, c.size);
        EXPECT_EQ(q.m_pBuffer != nullptr, c.ok);
        EXPECT_EQ(q.GetDataLen(), 0u);
    }
}

TEST(UnlockImageQueueThreaded, InitializeLogsAndEmptiesTheRing) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(16));
    const std::vector<uint8_t> data = pattern(10, 1);
    ASSERT_EQ(q.Put(data.data(), 10), 10u);
    test::LogCapture log;
    ASSERT_TRUE(q.Initialize(3000000));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZORVEX|unlockimagequeue|initialize m_nsize:4194304",
                                                      "ZORVEX|unlockimagequeue|creat m_pBuffer",
                                                      "ZORVEX|unlockimagequeue|m_pBuffer created success "}));
    EXPECT_EQ(q.GetDataLen(), 0u);
    log.clear();
    EXPECT_FALSE(q.Initialize(0xFFFFFFFFu));
    EXPECT_TRUE(log.hasLine("ZORVEX|unlockimagequeue|m_pBuffer created failure "));
    EXPECT_EQ(q.m_pBuffer, nullptr);
}

TEST(UnlockImageQueueThreaded, EmptyAndZeroSizedRingsStoreNothing) {
    uint8_t byte = 42;
    UnlockImageQueue never;  // never initialised
    EXPECT_EQ(never.Put(&byte, 1), 0u);
    EXPECT_EQ(never.Get(&byte, 1), 0u);

    UnlockImageQueue zero;
    ASSERT_TRUE(zero.Initialize(0));
    EXPECT_EQ(zero.Put(&byte, 1), 0u);
    EXPECT_EQ(zero.GetDataLen(), 0u);
    EXPECT_EQ(zero.Get(&byte, 1), 0u);
    EXPECT_EQ(byte, 42);

    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(8));
    EXPECT_EQ(q.Get(&byte, 1), 0u);
    EXPECT_EQ(q.Put(nullptr, 4), 0u);
    ASSERT_EQ(q.Put(&byte, 1), 1u);
    EXPECT_EQ(q.Get(nullptr, 1), 0u);
    EXPECT_EQ(q.GetDataLen(), 1u);
}

TEST(UnlockImageQueueThreaded, PutAndGetLogTheirLengths) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(256));
    const std::vector<uint8_t> data = pattern(300, 0);
    std::vector<uint8_t> out(300);
    test::LogCapture log;
    EXPECT_EQ(q.Put(data.data(), 300), 256u);
    EXPECT_EQ(q.Get(out.data(), 0x20), 0x20u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZORVEX|UNLOCKIMAGEQUEUE|Put|f len 12c",
                                                      "ZORVEX|UNLOCKIMAGEQUEUE|Put| len 100",
                                                      "ZORVEX|UNLOCKIMAGEQUEUE|Put|Get len 20"}));
}

TEST(UnlockImageQueueThreaded, PutAcrossTheEndKeepsTheBytesInOrder) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(64));
    std::vector<uint8_t> scratch(64);
    ASSERT_EQ(q.Put(pattern(50, 0).data(), 50), 50u);
    ASSERT_EQ(q.Get(scratch.data(), 50), 50u);
    // Write position 50: 14 bytes at the tail, 26 at the start.
    const std::vector<uint8_t> data = pattern(40, 99);
    ASSERT_EQ(q.Put(data.data(), 40), 40u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 14, q.m_pBuffer + 50));
    EXPECT_TRUE(std::equal(data.begin() + 14, data.end(), q.m_pBuffer));
    std::vector<uint8_t> out(40);
    ASSERT_EQ(q.Get(out.data(), 40), 40u);
    EXPECT_EQ(out, data);
}

TEST(UnlockImageQueueThreaded, CountersWrapPast32Bits) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(64));
    q.m_nIn = 0xFFFFFFF0u;
    q.m_nOut = 0xFFFFFFE0u;
    EXPECT_EQ(q.GetDataLen(), 16u);
    std::vector<uint8_t> out(64);
    ASSERT_EQ(q.Get(out.data(), 16), 16u);
    const std::vector<uint8_t> data = pattern(40, 5);  // crosses both the ring end and 2^32
    ASSERT_EQ(q.Put(data.data(), 40), 40u);
    EXPECT_EQ(q.m_nIn.load(), 0x18u);
    EXPECT_EQ(q.GetDataLen(), 40u);
    ASSERT_EQ(q.Get(out.data(), 64), 40u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(q.GetDataLen(), 0u);
}

TEST(UnlockImageQueueThreaded, PartialPutFillsOnlyTheFreeSpace) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(1024));
    const std::vector<uint8_t> filler = pattern(924, 3);
    ASSERT_EQ(q.Put(filler.data(), 924), 924u);
    const std::vector<uint8_t> data = pattern(300, 77);
    EXPECT_EQ(q.Put(data.data(), 300), 100u);
    EXPECT_EQ(q.Put(data.data(), 300), 0u);
    std::vector<uint8_t> out(1024);
    ASSERT_EQ(q.Get(out.data(), 2000), 1024u);
    EXPECT_TRUE(std::equal(filler.begin(), filler.end(), out.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 100, out.begin() + 924));
}

TEST(UnlockImageQueueThreaded, InconsistentCountersNeverOverrunTheRing) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(64));
    q.m_nIn = 1000;  // claims more than the ring can hold
    q.m_nOut = 0;
    const std::vector<uint8_t> data = pattern(64, 0);
    EXPECT_EQ(q.Put(data.data(), 64), 0u);
    std::vector<uint8_t> out(2000);
    EXPECT_EQ(q.Get(out.data(), 2000), 64u);
}

TEST(UnlockImageQueueThreaded, ResetAndFree) {
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(32));
    const std::vector<uint8_t> data = pattern(20, 0);
    ASSERT_EQ(q.Put(data.data(), 20), 20u);
    q.Reset();
    EXPECT_EQ(q.GetDataLen(), 0u);
    EXPECT_EQ(q.m_nIn.load(), 0u);
    EXPECT_NE(q.m_pBuffer, nullptr);
    q.Free();
    EXPECT_EQ(q.m_pBuffer, nullptr);
    EXPECT_EQ(q.m_nsize, 0u);
    EXPECT_EQ(q.Put(data.data(), 20), 0u);
}

// The consumer-side drop of what was put before a mark: only a mark between
// the taken and the put count moves the taken count, across the 32-bit wrap
// too; the bytes after the mark stay in order.
TEST(UnlockImageQueueThreaded, DiscardBeforeAMarkKeepsWhatCameAfterIt) {
    struct Case {
        const char* name;
        uint32_t start;   // both counters before 40 bytes are put
        int64_t mark;     // relative to start
        uint32_t held;    // bytes held afterwards
    };
    const Case cases[] = {
        {"mark inside", 100, 25, 15},         {"mark at the put count", 100, 40, 0},
        {"mark behind the taken count", 100, -5, 40}, {"mark past the put count", 100, 41, 40},
        {"mark at the taken count", 100, 0, 40},      {"across the wrap", 0xFFFFFFF0u, 30, 10},
    };
    for (const Case& c : cases) {
        UnlockImageQueue q;
        ASSERT_TRUE(q.Initialize(64));
        q.m_nIn = c.start;
        q.m_nOut = c.start;
        const std::vector<uint8_t> data = pattern(40, 3);
        ASSERT_EQ(q.Put(data.data(), 40), 40u);
        q.DiscardBefore(static_cast<uint32_t>(c.start + c.mark));
        ASSERT_EQ(q.GetDataLen(), c.held) << c.name;
        std::vector<uint8_t> rest(c.held);
        ASSERT_EQ(q.Get(rest.data(), c.held), c.held);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.end() - c.held)) << c.name;
    }
}

// The producer's writes ahead while it waits: only the free bytes of the
// ring's first pass, never one the consumer has still to take (nor one of
// a ring whose counters say it was passed).
TEST(UnlockImageQueueThreaded, TouchAheadWritesOnlyFreeBytesOfTheFirstPass) {
    constexpr uint8_t UNWRITTEN = 0xEE;
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(64));
    std::fill(q.m_pBuffer, q.m_pBuffer + 64, UNWRITTEN);
    const std::vector<uint8_t> data = pattern(20, 9);
    ASSERT_EQ(q.Put(data.data(), 20), 20u);
    EXPECT_TRUE(q.TouchAhead(30, 8));
    EXPECT_EQ(std::count(q.m_pBuffer + 20, q.m_pBuffer + 28, 0), 8);
    EXPECT_EQ(q.m_pBuffer[28], UNWRITTEN);
    while (q.TouchAhead(30, 8)) {
    }
    EXPECT_EQ(std::count(q.m_pBuffer + 20, q.m_pBuffer + 50, 0), 30) << "the next 30 bytes";
    EXPECT_EQ(q.m_pBuffer[50], UNWRITTEN);
    // 50 bytes held: only the 14 free ones are written, not the held ones
    // at the ring's start that a longer frame would reach.
    const std::vector<uint8_t> more = pattern(30, 40);
    ASSERT_EQ(q.Put(more.data(), 30), 30u);
    while (q.TouchAhead(40, 64)) {
    }
    EXPECT_EQ(std::count(q.m_pBuffer + 50, q.m_pBuffer + 64, 0), 14);
    std::vector<uint8_t> out(50);
    ASSERT_EQ(q.Get(out.data(), 50), 50u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_TRUE(std::equal(more.begin(), more.end(), out.begin() + 20));
    // Counters past the first pass: nothing ahead is unwritten.
    UnlockImageQueue passed;
    ASSERT_TRUE(passed.Initialize(64));
    std::fill(passed.m_pBuffer, passed.m_pBuffer + 64, UNWRITTEN);
    passed.m_nIn = 0xFFFFFFF0u;
    passed.m_nOut = 0xFFFFFFE0u;
    EXPECT_FALSE(passed.TouchAhead(32, 64));
    EXPECT_EQ(std::count(passed.m_pBuffer, passed.m_pBuffer + 64, UNWRITTEN), 64);
}

uint8_t frameByte(uint32_t frame, uint32_t i) { return static_cast<uint8_t>(frame * 131 + i * 17 + (i >> 8)); }

// One producer puts frames of varying size whole (as the parsers do), one
// consumer takes them out in pieces of varying size; every byte is checked.
TEST(UnlockImageQueueThreaded, ProducerAndConsumerThreadsMoveEveryByte) {
    SetZORVEXLogLevel(0);  // the per-call lines would dominate the run
    constexpr uint32_t FRAMES = 3000;
    constexpr uint32_t RING = 1 << 16;
    UnlockImageQueue q;
    ASSERT_TRUE(q.Initialize(RING));
    auto frameLength = [](uint32_t frame) { return 1 + (frame * 7919u) % 20000u; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto late = [&] { return std::chrono::steady_clock::now() > deadline; };

    std::thread producer([&] {
        std::vector<uint8_t> frame;
        for (uint32_t f = 0; f < FRAMES && !late(); ++f) {
            const uint32_t length = frameLength(f);
            frame.resize(length);
            for (uint32_t i = 0; i < length; ++i) frame[i] = frameByte(f, i);
            while (RING - q.GetDataLen() < length && !late()) std::this_thread::yield();
            if (q.Put(frame.data(), length) != length) return;
        }
    });

    uint32_t badBytes = 0;
    std::vector<uint8_t> piece(7000);
    for (uint32_t f = 0; f < FRAMES && !late(); ++f) {
        const uint32_t length = frameLength(f);
        uint32_t got = 0;
        while (got < length && !late()) {
            const uint32_t want = std::min<uint32_t>(length - got, 1 + (f + got) % 7000);
            const uint32_t n = q.Get(piece.data(), want);
            for (uint32_t i = 0; i < n; ++i) badBytes += piece[i] != frameByte(f, got + i) ? 1 : 0;
            got += n;
            if (n == 0) std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(late()) << "transfer did not finish";
    EXPECT_EQ(badBytes, 0u);
    EXPECT_EQ(q.GetDataLen(), 0u);
}

}  // namespace

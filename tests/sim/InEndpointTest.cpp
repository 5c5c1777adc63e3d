#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "sim/bus/UsbFunction.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes counting(size_t n, uint8_t first = 0) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

struct Read {
    uint32_t length;
    bool available;
    Bytes bytes;
    uint32_t status = 0;
};

struct EndpointCase {
    const char* name;
    std::function<void(sim::InEndpoint&)> setup;
    std::vector<Read> reads;
};

TEST(InEndpoint, TransfersTakeWhatTheFeedAllows) {
    const std::vector<EndpointCase> cases = {
        {"unit split across transfers",
         [](sim::InEndpoint& ep) { ep.pushUnit(counting(10)); },
         {{4, true, {0, 1, 2, 3}}, {4, true, {4, 5, 6, 7}}, {4, true, {8, 9}}, {4, false, {}}}},
        {"transfer ends at a unit's end",
         [](sim::InEndpoint& ep) {
             ep.pushUnit(counting(3));
             ep.pushUnit(counting(5, 100));
         },
         {{16, true, {0, 1, 2}}, {16, true, counting(5, 100)}, {16, false, {}}}},
        {"zero-length unit is an empty transfer",
         [](sim::InEndpoint& ep) {
             ep.pushUnit(Bytes{});
             ep.pushUnit(Bytes{7});
         },
         {{8, true, {}}, {8, true, {7}}}},
        {"scripted transfer is cut to the length and completes one transfer",
         [](sim::InEndpoint& ep) {
             ep.pushTransfer(counting(8));
             ep.pushTransfer({50, 51});
         },
         {{4, true, {0, 1, 2, 3}}, {4, true, {50, 51}}, {4, false, {}}}},
        {"scripted status is carried",
         [](sim::InEndpoint& ep) {
             ep.pushTransfer({}, 0xC0000004u);
             ep.pushTransfer({1, 2}, 0xC0010000u);
             ep.pushTransfer({3});
         },
         {{8, true, {}, 0xC0000004u}, {8, true, {1, 2}, 0xC0010000u}, {8, true, {3}, 0}}},
        {"scripted and units keep their order",
         [](sim::InEndpoint& ep) {
             ep.pushUnit(counting(6));
             ep.pushTransfer({9, 9});
             ep.pushUnit({5});
         },
         {{4, true, {0, 1, 2, 3}}, {4, true, {4, 5}}, {4, true, {9, 9}}, {4, true, {5}}}},
        {"idle answer when nothing is queued",
         [](sim::InEndpoint& ep) {
             ep.setIdleAnswer({0xA1, 0xA2, 0xA3});
             ep.pushUnit({1});
         },
         {{8, true, {1}}, {2, true, {0xA1, 0xA2}}, {8, true, {0xA1, 0xA2, 0xA3}}}},
        {"shared storage cut to its end",
         [](sim::InEndpoint& ep) {
             auto storage = std::make_shared<const Bytes>(counting(100));
             ep.pushUnit(storage, 10, 20);
             ep.pushUnit(storage, 95, 20);
             ep.pushUnit(storage, 200, 5);
         },
         {{64, true, counting(20, 10)}, {64, true, counting(5, 95)}, {64, true, {}}, {64, false, {}}}},
        {"source generates only when nothing is queued",
         [](sim::InEndpoint& ep) {
             ep.pushUnit({1});
             auto generated = std::make_shared<uint8_t>(100);
             ep.setSource([generated](sim::InEndpoint& self) { self.pushUnit({(*generated)++, 0}); });
         },
         {{8, true, {1}}, {8, true, {100, 0}}, {1, true, {101}}, {8, true, {0}}, {8, true, {102, 0}}}},
    };
    for (const EndpointCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::InEndpoint ep(0x82);
        c.setup(ep);
        for (size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i));
            const Read& r = c.reads[i];
            Bytes buffer(r.length, 0xEE);
            sim::InEndpoint::Chunk chunk{0xDEAD, 0xDEAD};
            ASSERT_EQ(ep.take(buffer.data(), r.length, &chunk), r.available);
            if (!r.available) continue;
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + chunk.bytes), r.bytes);
            EXPECT_EQ(chunk.status, r.status);
            // Nothing past the transfer is touched.
            for (size_t k = chunk.bytes; k < buffer.size(); ++k) ASSERT_EQ(buffer[k], 0xEE);
        }
    }
}

TEST(InEndpoint, UnitsShareTheirStorageAndCountQueuedBytes) {
    sim::InEndpoint ep(0x82);
    auto storage = std::make_shared<const Bytes>(counting(64));
    ep.pushUnit(storage, 0, 40);
    ep.pushUnit(storage, 40, 24);
    EXPECT_EQ(storage.use_count(), 3);  // queued by reference, not copied
    EXPECT_EQ(ep.queuedBytes(), 64u);

    uint8_t buffer[32];
    sim::InEndpoint::Chunk chunk;
    ASSERT_TRUE(ep.take(buffer, 16, &chunk));
    EXPECT_EQ(ep.queuedBytes(), 48u);
    ep.pushTransfer(counting(10));
    ASSERT_TRUE(ep.take(buffer, 32, &chunk));  // rest of the first unit
    EXPECT_EQ(chunk.bytes, 24u);
    EXPECT_EQ(buffer[0], 16);
    ASSERT_TRUE(ep.take(buffer, 32, &chunk));  // the second unit
    EXPECT_EQ(chunk.bytes, 24u);
    EXPECT_EQ(buffer[0], 40);
    EXPECT_EQ(storage.use_count(), 1);
    EXPECT_EQ(ep.queuedBytes(), 10u);
    ASSERT_TRUE(ep.take(buffer, 4, &chunk));  // the scripted transfer, cut
    EXPECT_EQ(ep.queuedBytes(), 0u);

    ep.pushUnit(counting(5));
    ep.clear();
    EXPECT_FALSE(ep.take(buffer, 16, &chunk));
    EXPECT_FALSE(ep.hasData());
    EXPECT_FALSE(ep.take(nullptr, 16, nullptr));
}

TEST(InEndpoint, ListenerHearsEveryPushAndSourceFeedsHasData) {
    sim::InEndpoint ep(0x81);
    int heard = 0;
    ep.setListener([&] { ++heard; });
    ep.pushUnit({1});
    ep.pushTransfer({2});
    ep.pushUnit(std::make_shared<const Bytes>(Bytes{3}), 0, 1);
    EXPECT_EQ(heard, 3);

    ep.clear();
    int asked = 0;
    ep.setSource([&](sim::InEndpoint& self) {
        if (++asked == 2) self.pushUnit({4});
    });
    EXPECT_FALSE(ep.hasData());
    EXPECT_TRUE(ep.hasData());
    EXPECT_EQ(heard, 4);  // a push from the source is heard too
    ep.setListener(nullptr);
    ep.pushUnit({5});
    EXPECT_EQ(heard, 4);
}

}  // namespace

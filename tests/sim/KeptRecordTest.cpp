#include "sim/bus/KeptRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bus/UsbCamera.h"

namespace {

// What a read printed on the error output.
template <class Read>
std::string saidBy(Read read) {
    testing::internal::CaptureStderr();
    read();
    return testing::internal::GetCapturedStderr();
}

// A record of four given six: the newest four in order, the count whole, and
// a read from the n-th entry on that lacks dropped ones says so, once.
TEST(KeptRecord, KeepsTheNewestAndSaysWhatAReadLacks) {
    sim::KeptRecord<int> record("the test's record", 4);
    for (int i = 0; i < 6; ++i) record.add(i);
    EXPECT_EQ(record.count(), 6u) << "the count takes in what was dropped";
    EXPECT_EQ(record.dropped(), 2u);

    struct Read {
        size_t from;
        std::vector<int> kept;
        bool lacks;
    };
    for (const Read& r : {Read{2, {2, 3, 4, 5}, false}, Read{4, {4, 5}, false}, Read{6, {}, false},
                          Read{9, {}, false}, Read{1, {2, 3, 4, 5}, true}}) {
        SCOPED_TRACE(r.from);
        std::vector<int> got;
        const std::string said = saidBy([&] { got = record.entries(r.from); });
        EXPECT_EQ(got, r.kept);
        EXPECT_EQ(said.find("the test's record lacks 1 entries") != std::string::npos, r.lacks) << said;
    }
    std::vector<int> all;
    EXPECT_EQ(saidBy([&] { all = record.entries(); }), "") << "said once";
    EXPECT_EQ(all, (std::vector<int>{2, 3, 4, 5}));
}

// A run added at once keeps the bound, a run longer than it too.
TEST(KeptRecord, KeepsTheNewestOfARun) {
    sim::KeptRecord<uint8_t> bytes("the test's bytes", 4, "bytes");
    const std::vector<uint8_t> first{1, 2, 3}, second{4, 5}, third{6, 7, 8, 9, 10, 11};
    bytes.add(first.begin(), first.end());
    EXPECT_EQ(bytes.entries(), first);
    bytes.add(second.begin(), second.end());
    EXPECT_EQ(bytes.count(), 5u);
    std::vector<uint8_t> kept;
    const std::string said = saidBy([&] { kept = bytes.entries(); });
    EXPECT_EQ(kept, (std::vector<uint8_t>{2, 3, 4, 5}));
    EXPECT_NE(said.find("lacks 1 bytes"), std::string::npos) << said;
    bytes.add(third.begin(), third.end());
    EXPECT_EQ(bytes.entries(), (std::vector<uint8_t>{8, 9, 10, 11}));
    EXPECT_EQ(bytes.count(), 11u);
}

// A USB camera's record of vendor OUT requests and of bulk OUT data keeps
// its bound however much the host sends: the newest, the count whole.
TEST(KeptRecord, UsbCameraKeepsTheNewestOutRequestsAndBulkData) {
    sim::UsbCamera camera(0x1618, 0x0E01);
    const size_t requests = sim::UsbCamera::kOutRequestsKept + 3;
    for (size_t i = 0; i < requests; ++i) {
        uint8_t data[2] = {uint8_t(i), uint8_t(i >> 8)};
        camera.control(sim::SetupPacket{0x40, 0xB9, uint16_t(i), 7, sizeof data}, data);
    }
    std::vector<sim::UsbCamera::OutRequest> out;
    const std::string said = saidBy([&] { out = camera.outRequests(); });
    ASSERT_EQ(out.size(), sim::UsbCamera::kOutRequestsKept);
    EXPECT_EQ(out.front().value, 3);
    EXPECT_EQ(out.back().value, uint16_t(requests - 1));
    EXPECT_EQ(out.back().data, (std::vector<uint8_t>{uint8_t(requests - 1), uint8_t((requests - 1) >> 8)}));
    EXPECT_EQ(camera.outRequestCount(), requests);
    EXPECT_NE(said.find("lacks 3 entries"), std::string::npos) << said;
    ASSERT_EQ(camera.outRequests(requests - 1).size(), 1u);
    EXPECT_EQ(camera.outRequests(requests - 1)[0].value, uint16_t(requests - 1));

    std::vector<uint8_t> chunk(4096);
    size_t sent = 0;
    while (sent < sim::UsbCamera::kBulkOutKept + 5) {
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t((sent + i) % 251);
        camera.bulkOut(0x01, chunk.data(), uint32_t(chunk.size()));
        sent += chunk.size();
    }
    std::vector<uint8_t> data;
    saidBy([&] { data = camera.bulkOutData(0x01); });
    ASSERT_EQ(data.size(), sim::UsbCamera::kBulkOutKept);
    const size_t firstKept = sent - sim::UsbCamera::kBulkOutKept;
    EXPECT_EQ(data.front(), uint8_t(firstKept % 251));
    EXPECT_EQ(data.back(), uint8_t((sent - 1) % 251));
    EXPECT_TRUE(camera.bulkOutData(0x02).empty());
}

}  // namespace

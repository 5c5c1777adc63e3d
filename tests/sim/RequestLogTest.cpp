#include "sim/bus/RequestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RequestLog, KeepsOrderAndDescribesEntries) {
    sim::RequestLog log;
    sim::LogEntry control{sim::LogEntry::Kind::Control};
    control.requestType = 0xC0;
    control.request = 0xCA;
    control.value = 0x10;
    control.index = 0x10;
    control.length = 40;
    control.data = std::vector<uint8_t>(40, 0xAB);
    control.data[0] = 0x01;
    log.add(control);
    sim::LogEntry out{sim::LogEntry::Kind::BulkOut};
    out.endpoint = 0x01;
    out.bytes = 2;
    out.data = {0x12, 0x34};
    out.status = 31;
    log.add(out);
    log.add(sim::LogEntry{sim::LogEntry::Kind::Control});

    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries()[1].kind, sim::LogEntry::Kind::BulkOut);
    EXPECT_EQ(log.controls(0xCA).size(), 1u);
    EXPECT_EQ(log.count(sim::LogEntry::Kind::Control), 2u);
    EXPECT_EQ(log.entries(sim::LogEntry::Kind::BulkOut)[0].data, out.data);

    std::string text = sim::describe(log.entries()[0]);
    EXPECT_NE(text.find("Control type=C0 request=CA value=0010 index=0010 length=40"), std::string::npos) << text;
    EXPECT_NE(text.find("[01 AB AB"), std::string::npos) << text;
    EXPECT_NE(text.find("...+8]"), std::string::npos) << text;  // 32 bytes shown of 40
    EXPECT_EQ(text.find('\n'), std::string::npos);
    text = sim::describe(log.entries()[1]);
    EXPECT_NE(text.find("BulkOut endpoint=01 bytes=2 status=0000001F"), std::string::npos) << text;
    EXPECT_NE(text.find("[12 34]"), std::string::npos) << text;

    log.clear();
    EXPECT_TRUE(log.entries().empty());
}

// A log of four: the newest entries kept in order, the counts of each kind
// whole, and what was dropped said, by kind, for the n-th transfer of a
// request code and once on the error output by a list read that lacks some;
// a clear starts all of it again.
TEST(RequestLog, KeepsTheNewestAndSaysWhatItDropped) {
    using Kind = sim::LogEntry::Kind;
    sim::RequestLog log(4);
    const auto control = [](uint8_t request, uint16_t value) {
        sim::LogEntry e{Kind::Control};
        e.request = request;
        e.value = value;
        return e;
    };
    const auto bulkIn = [](uint32_t bytes) {
        sim::LogEntry e{Kind::BulkIn};
        e.bytes = bytes;
        return e;
    };
    for (uint16_t v = 0; v < 3; ++v) log.add(control(0xB8, v));
    log.add(control(0xB9, 7));
    for (uint32_t b = 10; b < 12; ++b) log.add(bulkIn(b));

    testing::internal::CaptureStderr();
    EXPECT_EQ(log.entries(Kind::BulkIn).size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every transfer read is kept";
    testing::internal::CaptureStderr();
    const std::vector<sim::LogEntry> kept = log.entries();
    const size_t b8 = log.controls(0xB8).size();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("lacks 2 entries"), std::string::npos) << said;
    EXPECT_EQ(said.find("lacks", said.find("lacks") + 1), std::string::npos) << "said once: " << said;
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].value, 2);
    EXPECT_EQ(kept[1].request, 0xB9);
    EXPECT_EQ(kept[3].bytes, 11u);
    EXPECT_EQ(b8, 1u);
    EXPECT_EQ(log.count(Kind::Control), 4u) << "counts take in what was dropped";
    EXPECT_EQ(log.count(Kind::BulkIn), 2u);
    EXPECT_EQ(log.controlCount(0xB8), 3u);
    EXPECT_EQ(log.dropped(), 2u);
    EXPECT_EQ(log.dropped(Kind::Control), 2u);
    EXPECT_EQ(log.dropped(Kind::BulkIn), 0u);

    struct Nth {
        uint8_t request;
        size_t nth;
        bool kept;
        uint16_t value;
    };
    for (const Nth& n : {Nth{0xB8, 0, false, 0}, Nth{0xB8, 1, false, 0}, Nth{0xB8, 2, true, 2},
                         Nth{0xB8, 3, false, 0}, Nth{0xB9, 0, true, 7}, Nth{0xBA, 0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(n.request) << " #" << n.nth);
        sim::LogEntry e{Kind::Control};
        ASSERT_EQ(log.control(n.request, n.nth, &e), n.kept);
        if (n.kept) {
            EXPECT_EQ(e.value, n.value);
        }
    }

    log.clear();
    EXPECT_EQ(log.count(Kind::Control), 0u);
    EXPECT_EQ(log.dropped(), 0u);
    for (uint16_t v = 0; v < 4; ++v) log.add(control(0xB8, v));
    EXPECT_EQ(log.dropped(), 0u) << "the bound holds whole again";
    sim::LogEntry first{Kind::Control};
    ASSERT_TRUE(log.control(0xB8, 0, &first));
    EXPECT_EQ(first.value, 0);
}

}  // namespace

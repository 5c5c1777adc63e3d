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

}  // namespace

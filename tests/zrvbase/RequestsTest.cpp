// Operations that talk to the camera through vendor requests: the firmware
// date, the DDR switch, the amplifier and the raw requests.
#include <array>

#include "tests/zrvbase/CameraFixture.h"

namespace {

using namespace zrvbasetest;
using zrvtest::Bytes;

using Requests = CameraFixture;

TEST_F(Requests, FirmwareDateLayouts) {
    camera->setVendorAnswer(0xC2, 0, 0, {20, 6, 26, 4, 5, 6, 7, 8, 9, 10});
    const struct {
        const char* name;
        uint8_t isfx3;
        uint16_t vid, pid;
        Bytes reply;  // what the buffer holds afterwards (it starts as 0xEE)
        const char* line;
    } rows[] = {
        // Year, month, day from the USB 3 controller are packed into the older layout.
        {"FX3", 1, 0x1618, 0x0E01, {20 * 16 + 6 - 256, 26, 26, 4, 5, 6, 7, 8, 9, 10},
         "ZORVEX|ZRVBASE|GetFWVersion|FX3: Year Month Day 20 6 26"},
        {"FX2", 0, 0x1618, 0x0E01, {20, 6, 26, 4, 5, 6, 7, 8, 9, 10},
         "ZORVEX|ZRVBASE|GetFWVersion|FX2: Year Month Day 1 4 6"},
        {"vendor 0x16C0 is not asked", 1, 0x16C0, 0x0E01, Bytes(10, 0xEE), nullptr},
        {"product 0x296D is not asked", 1, 0x1618, 0x296D, Bytes(10, 0xEE), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        device->log().clear();
        log.clear();
        base->isfx3 = row.isfx3;
        record().vid = row.vid;
        record().pid = row.pid;
        Bytes buffer(12, 0xEE);
        EXPECT_EQ(base->GetFWVersion(usb, buffer.data()), 0u);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), row.reply);
        EXPECT_EQ(buffer[10], 0xEE) << "ten bytes at most";
        const std::vector<sim::LogEntry> asked = controls(0xC2);
        EXPECT_EQ(asked.size(), row.line ? 1u : 0u);
        for (const sim::LogEntry& e : asked) {
            EXPECT_EQ(e.requestType, 0xC0);
            EXPECT_EQ(e.length, 10);
        }
        if (row.line) {
            EXPECT_TRUE(log.hasLine(row.line));
        }
    }
    EXPECT_EQ(base->GetFWVersion(usb, nullptr), ZORVEX_ERROR);
}

TEST_F(Requests, DdrSwitchIsAnFpgaRegister) {
    const std::pair<double, uint16_t> rows[] = {{1.0, 1}, {0.0, 0}, {-3.5, 1}};
    for (const auto& [value, stored] : rows) {
        device->log().clear();
        EXPECT_EQ(base->SetDDR(usb, value), 0u);
        EXPECT_EQ(base->camddr, stored);
        const std::vector<sim::LogEntry> sent = controls(0xB9);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].value, stored);
        EXPECT_EQ(sent[0].index, 30);
        EXPECT_EQ(sent[0].data, Bytes{1});
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|SetDDR|SetDDR -3.500000"));
    device->faults().failControl(0xB9);
    EXPECT_EQ(base->SetDDR(usb, 1.0), ZORVEX_ERROR) << "the request's result";
}

TEST_F(Requests, AmplifierSwitchOrExposure) {
    base->camtime = 2500;
    const struct {
        double value;
        int byte;  // data of request 0xF1, or -1 when none is sent
        bool exposure;
    } rows[] = {{1.0, 1, false}, {2.0, 0, false}, {0.0, -1, true}};
    for (const auto& row : rows) {
        device->log().clear();
        base->calls.clear();
        log.clear();
        EXPECT_EQ(base->SetAMPV(usb, row.value), 0u);
        EXPECT_EQ(base->camampv, row.value);
        EXPECT_TRUE(log.contains("ZORVEX|ZRVBASE|SetAMPV| camampv = "));
        const std::vector<sim::LogEntry> sent = controls(0xF1);
        EXPECT_EQ(sent.size(), row.byte < 0 ? 0u : 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].data, Bytes{uint8_t(row.byte)});
        }
        EXPECT_EQ(base->calls, row.exposure ? std::vector<std::string>{"SetChipExposeTime 2500"}
                                            : std::vector<std::string>{});
    }
    device->faults().failControl(0xF1);
    EXPECT_EQ(base->SetAMPV(usb, 1.0), 0u) << "always 0";
}

TEST_F(Requests, RawVendorRequests) {
    std::array<uint8_t, 3> data = {7, 8, 9};
    EXPECT_EQ(base->VendRequestWrite(usb, 0xBB, 0x1234, 0x78, 3, data.data()), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVBASE|VendRequestWrite|req bb index 78 value 1234 length 3"));
    std::vector<sim::LogEntry> sent = controls(0xBB);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].requestType, 0x40);
    EXPECT_EQ(sent[0].value, 0x1234);
    EXPECT_EQ(sent[0].index, 0x78);
    EXPECT_EQ(sent[0].data, (Bytes{7, 8, 9}));

    camera->setVendorAnswer(0xD5, 0, 4, {1, 2, 3, 4});
    std::array<uint8_t, 4> reply = {};
    EXPECT_EQ(base->VendRequestRead(usb, 0xD5, 0, 4, 4, reply.data()), 0u);
    EXPECT_EQ(reply, (std::array<uint8_t, 4>{1, 2, 3, 4}));

    // A control transfer carries at most 65535 bytes: longer ones are refused, not cut.
    device->log().clear();
    EXPECT_EQ(base->VendRequestWrite(usb, 0xBB, 0, 0, 0x10003, data.data()), ZORVEX_ERROR);
    EXPECT_EQ(base->VendRequestRead(usb, 0xD5, 0, 0, 0x10003, reply.data()), ZORVEX_ERROR);
    EXPECT_EQ(device->log().count(zrvtest::Kind::Control), 0u);
}

}  // namespace

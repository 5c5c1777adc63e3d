// The table rules of the descriptor parser beyond the ones the simulated
// camera's corruption switches break.
#include <gtest/gtest.h>

#include "transport/cyapi/CyDescriptorParser.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes interface(uint8_t endpoints, uint8_t alternate = 0) { return {9, 4, 0, alternate, endpoints, 0xFF, 0, 0, 0}; }
Bytes endpoint(uint8_t address, uint16_t maxPacket) {
    return {7, 5, address, 2, static_cast<uint8_t>(maxPacket), static_cast<uint8_t>(maxPacket >> 8), 0};
}
Bytes companion(uint8_t burst) { return {6, 0x30, burst, 0, 0, 0}; }

// A configuration header with the right total in front of the parts.
Bytes configuration(const std::vector<Bytes>& parts) {
    Bytes b = {9, 2, 0, 0, 1, 1, 0, 0x80, 0xFA};
    for (const Bytes& part : parts) b.insert(b.end(), part.begin(), part.end());
    b[2] = static_cast<uint8_t>(b.size());
    b[3] = static_cast<uint8_t>(b.size() >> 8);
    return b;
}

Bytes bos(uint8_t declared, const std::vector<Bytes>& capabilities) {
    Bytes b = {5, 15, 0, 0, declared};
    for (const Bytes& c : capabilities) b.insert(b.end(), c.begin(), c.end());
    b[2] = static_cast<uint8_t>(b.size());
    return b;
}

TEST(CyDescriptorParser, ConfigurationRules) {
    struct Case {
        const char* name;
        Bytes table;
        bool companions;
        bool valid;
        std::vector<uint32_t> packetSizes;  // of the first interface's endpoints
        size_t interfaces;
    };
    const Case cases[] = {
        {"plain endpoint", configuration({interface(1), endpoint(0x81, 512)}), false, true, {512}, 1},
        {"companion enlarges", configuration({interface(1), endpoint(0x81, 1024), companion(15)}), true, true,
         {16384}, 1},
        {"USB 2 skips a companion", configuration({interface(1), endpoint(0x81, 1024), companion(15)}), false, true,
         {1024}, 1},
        {"class descriptors are skipped", configuration({interface(1), {5, 0x24, 1, 2, 3}, endpoint(0x81, 512)}),
         false, true, {512}, 1},
        {"alternate settings are interfaces of their own",
         configuration({interface(1), endpoint(0x81, 512), interface(1, 1), endpoint(0x81, 64)}), false, true,
         {512}, 2},
        {"no interface", configuration({}), false, true, {}, 0},
        {"companion after no endpoint", configuration({interface(0), companion(0)}), true, false, {}, 0},
        {"endpoint before any interface", configuration({endpoint(0x81, 512), interface(0)}), false, false, {}, 0},
        {"fewer endpoints than declared", configuration({interface(2), endpoint(0x81, 512)}), false, false, {}, 0},
        {"more endpoints than declared",
         configuration({interface(1), endpoint(0x81, 512), endpoint(0x01, 512)}), false, false, {}, 0},
        {"short interface descriptor", configuration({{8, 4, 0, 0, 0, 0, 0, 0}}), false, false, {}, 0},
        {"short endpoint descriptor", configuration({interface(1), {6, 5, 0x81, 2, 0, 2}}), false, false, {}, 0},
        {"short companion", configuration({interface(1), endpoint(0x81, 1024), {5, 0x30, 15, 0, 0}}), true, false,
         {}, 0},
        {"a dangling byte", configuration({interface(0), {0x05}}), false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CyUsbConfiguration parsed;
        ASSERT_EQ(ParseConfigurationDescriptor(c.table, c.companions, INVALID_HANDLE_VALUE, &parsed), c.valid);
        if (!c.valid) continue;
        ASSERT_EQ(parsed.interfaces.size(), c.interfaces);
        if (c.interfaces == 0) continue;
        std::vector<uint32_t> sizes;
        for (const auto& e : parsed.interfaces[0].endpoints) sizes.push_back(e->maxPacketSize);
        EXPECT_EQ(sizes, c.packetSizes);
    }
}

TEST(CyDescriptorParser, AtMost255InterfacesAreTaken) {
    std::vector<Bytes> parts;
    for (int i = 0; i < 256; ++i) {
        parts.push_back(interface(1));
        parts.push_back(endpoint(0x81, 512));
    }
    CyUsbConfiguration parsed;
    ASSERT_TRUE(ParseConfigurationDescriptor(configuration(parts), false, INVALID_HANDLE_VALUE, &parsed));
    EXPECT_EQ(parsed.interfaces.size(), 255u);
}

TEST(CyDescriptorParser, BosRules) {
    const Bytes usb2 = {7, 0x10, 2, 6, 0, 0, 0};
    const Bytes superSpeed = {10, 0x10, 3, 0, 0x0E, 0, 1, 0x0A, 0xFF, 0x07};
    const Bytes vendor = {4, 0x10, 0x0B, 1};
    struct Case {
        const char* name;
        Bytes table;
        bool valid;
    };
    const Case cases[] = {
        {"two capabilities", bos(2, {usb2, superSpeed}), true},
        {"unknown capabilities are skipped", bos(3, {usb2, vendor, superSpeed}), true},
        {"fewer capabilities than declared", bos(3, {usb2, superSpeed}), false},
        {"more capabilities than declared", bos(1, {usb2, superSpeed}), false},
        {"an entry that is no capability", bos(2, {usb2, {10, 0x11, 3, 0, 0x0E, 0, 1, 0x0A, 0xFF, 0x07}}), false},
        {"a SuperSpeed capability too short", bos(2, {usb2, {7, 0x10, 3, 0, 0x0E, 0, 1}}), false},
        {"a header longer than the table", Bytes{9, 15, 5, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CyBosCapabilities found;
        ASSERT_EQ(ParseBosDescriptor(c.table, &found), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(found.usb20Extension, usb2);
        EXPECT_EQ(found.superSpeed, superSpeed);
        EXPECT_TRUE(found.containerId.empty());
    }
}

}  // namespace

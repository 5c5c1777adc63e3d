#include <gtest/gtest.h>

#include <cstring>

#include "FirmwareFixture.h"
#include "transport/cyapi/FX3BootDevice.h"

namespace fwtest {
namespace {

class EepromDownloadTest : public FirmwareTest {};

// An image whose byte 2 carries the EEPROM size code in bits 1..3.
Bytes eepromImage(size_t length, uint8_t sizeCode) {
    Bytes image = pattern(length, 0x51);
    image[0] = 'C';
    image[1] = 'Y';
    image[2] = static_cast<uint8_t>(sizeCode << 1);
    return image;
}

std::vector<sim::LogEntry> requestsOf(const std::vector<sim::LogEntry>& all, uint8_t request) {
    std::vector<sim::LogEntry> out;
    for (const sim::LogEntry& e : all) {
        if (e.request == request) out.push_back(e);
    }
    return out;
}

TEST_F(EepromDownloadTest, UnsupportedSizeCodesSendNothing) {
    auto loader = plugLoader();
    FX3BootDevice boot;
    deviceOf(loader)->log().clear();
    for (uint8_t byte2 : {0x00, 0x02, 0xF1}) {
        SCOPED_TRACE(int(byte2));
        Bytes image = eepromImage(4096, 0);
        image[2] = byte2;
        EXPECT_EQ(boot.DownloadFirmware(writeImage("e.img", image).c_str(), fx3::kMediaI2cEeprom),
                  fx3::kEepromSizeUnknown);
    }
    EXPECT_EQ(deviceOf(loader)->log().count(sim::LogEntry::Kind::Control), 0u);
}

// 4 KiB devices: the device select moves on every 4096 bytes; the last,
// partial block is padded with zeros to whole control packets and read back.
TEST_F(EepromDownloadTest, ImageAcrossDevicesMovesTheSelectAndVerifiesTheLastBlock) {
    auto loader = plugLoader();
    const Bytes image = eepromImage(10340, 2);
    FX3BootDevice boot;
    const uint32_t packet = boot.ControlEndPt->maxPacketSize;
    const uint16_t padded = static_cast<uint16_t>((100 + packet - 1) / packet * packet);
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(writeImage("e.img", image).c_str(), fx3::kMediaI2cEeprom), fx3::kDownloadOk);

    struct Expected {
        uint8_t requestType, request;
        uint16_t value, index, length;
    };
    const std::vector<Expected> expected = {
        {0x40, 0xBA, 0, 0, 2048},      {0x40, 0xBA, 0, 2048, 2048}, {0x40, 0xBA, 1, 0, 2048},
        {0x40, 0xBA, 1, 2048, 2048},   {0x40, 0xBA, 2, 0, 2048},    {0x40, 0xBA, 2, 2048, padded},
        {0xC0, 0xBB, 2, 2048, padded},
    };
    std::vector<sim::LogEntry> sent = vendorRequests(deviceOf(loader));
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].requestType, expected[i].requestType);
        EXPECT_EQ(sent[i].request, expected[i].request);
        EXPECT_EQ(sent[i].value, expected[i].value);
        EXPECT_EQ(sent[i].index, expected[i].index);
        EXPECT_EQ(sent[i].length, expected[i].length);
    }
    EXPECT_EQ(loader->eeprom(0, 0, 4096), Bytes(image.begin(), image.begin() + 4096));
    EXPECT_EQ(loader->eeprom(1, 0, 4096), Bytes(image.begin() + 4096, image.begin() + 8192));
    EXPECT_EQ(loader->eeprom(2, 0, 2148), Bytes(image.begin() + 8192, image.end()));
    EXPECT_EQ(loader->eeprom(2, 2148, padded - 100), Bytes(padded - 100, 0));
}

TEST_F(EepromDownloadTest, DeviceSelectAndAddressFollowTheSizeRules) {
    struct Block {
        size_t number;
        uint16_t value, index;
    };
    struct Case {
        const char* name;
        uint8_t sizeCode;
        size_t blocks;
        std::vector<Block> checks;
    };
    const std::vector<Case> cases = {
        {"4 KiB, the select wraps after 7", 2, 17, {{0, 0, 0}, {1, 0, 2048}, {2, 1, 0}, {15, 7, 2048}, {16, 0, 0}}},
        {"64 KiB", 6, 33, {{31, 0, 63488}, {32, 1, 0}}},
        {"large device", 7, 129, {{0, 0, 0}, {31, 0, 63488}, {32, 4, 0}, {33, 4, 2048}, {64, 1, 0}, {96, 5, 0},
                                   {128, 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = plugLoader();
        FX3BootDevice boot;
        deviceOf(loader)->log().clear();
        Bytes image = eepromImage(c.blocks * 2048, c.sizeCode);

        EXPECT_EQ(boot.DownloadFirmware(writeImage("e.img", image).c_str(), fx3::kMediaI2cEeprom),
                  fx3::kDownloadOk);
        std::vector<sim::LogEntry> sent = vendorRequests(deviceOf(loader));
        ASSERT_EQ(sent.size(), c.blocks) << "whole blocks only, nothing read back";
        for (const Block& b : c.checks) {
            SCOPED_TRACE(b.number);
            EXPECT_EQ(sent[b.number].request, 0xBA);
            EXPECT_EQ(sent[b.number].value, b.value);
            EXPECT_EQ(sent[b.number].index, b.index);
            EXPECT_EQ(sent[b.number].length, 2048);
        }
        boot.Close();
        unplugAll();
    }
}

// The read-back of the last block is compared: a difference is a failure.
TEST_F(EepromDownloadTest, LastBlockThatReadsBackDifferentlyFails) {
    auto loader = plugLoader();
    loader->setVendorHandler(0xBB, [](const sim::SetupPacket& setup, uint8_t* data) {
        std::memset(data, 0x5A, setup.length);
        return sim::ControlResult::ok(setup.length);
    });
    FX3BootDevice boot;
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(writeImage("e.img", eepromImage(3000, 3)).c_str(), fx3::kMediaI2cEeprom),
              fx3::kTransferFailed);
    EXPECT_EQ(requestsOf(vendorRequests(deviceOf(loader)), 0xBB).size(), 1u);
}

}  // namespace
}  // namespace fwtest

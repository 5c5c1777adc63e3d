#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "platform/Clock.h"
#include "transport/cyapi/FX3BootDevice.h"

namespace fwtest {
namespace {

class SpiDownloadTest : public FirmwareTest {};

Bytes spiImage(size_t length) {
    Bytes image = pattern(length, 0x33);
    image[0] = 'C';
    image[1] = 'Y';
    return image;
}

std::vector<sim::LogEntry> only(const std::vector<sim::LogEntry>& all, uint8_t request, uint8_t requestType) {
    std::vector<sim::LogEntry> out;
    for (const sim::LogEntry& e : all) {
        if (e.request == request && e.requestType == requestType) out.push_back(e);
    }
    return out;
}

TEST_F(SpiDownloadTest, ErasesTheTouchedSectorsThenWritesWholePages) {
    auto loader = plugLoader();
    loader->setErasePolls(2);
    const Bytes image = spiImage(70000);
    FX3BootDevice boot;
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(writeImage("spi.img", image).c_str(), fx3::kMediaSpiFlash), fx3::kDownloadOk);

    std::vector<sim::LogEntry> sent = vendorRequests(deviceOf(loader));
    // Per sector: the erase, two busy polls and the one that answers done.
    ASSERT_GE(sent.size(), 8u);
    for (uint16_t sector = 0; sector < 2; ++sector) {
        SCOPED_TRACE(sector);
        const sim::LogEntry& erase = sent[sector * 4];
        EXPECT_EQ(erase.requestType, 0x40);
        EXPECT_EQ(erase.request, 0xC4);
        EXPECT_EQ(erase.value, 1);
        EXPECT_EQ(erase.index, sector);
        EXPECT_EQ(erase.length, 0);
        for (int poll = 1; poll <= 3; ++poll) {
            const sim::LogEntry& p = sent[sector * 4 + poll];
            EXPECT_EQ(p.requestType, 0xC0);
            EXPECT_EQ(p.request, 0xC4);
            EXPECT_EQ(p.value, 0);
            EXPECT_EQ(p.index, sector);
            EXPECT_EQ(p.length, 1);
        }
    }
    std::vector<sim::LogEntry> writes = only(sent, 0xC2, 0x40);
    EXPECT_EQ(writes.size(), sent.size() - 8);
    uint32_t address = 0;
    for (const sim::LogEntry& w : writes) {
        EXPECT_EQ(w.value, 0);
        EXPECT_EQ(w.index, address / 256);
        EXPECT_LE(w.length, 2048);
        address += w.length;
    }
    EXPECT_EQ(address, 70144u);  // 274 pages
    // The padding of the last page reads as erased flash.
    Bytes expected = image;
    expected.resize(70144, 0xFF);
    EXPECT_EQ(loader->flash(0, 70144), expected);
}

TEST_F(SpiDownloadTest, EraseThatFailsOrNeverEndsAnswersEraseFailure) {
    // The erase deadline passes in a blink.
    platform::clock::setScale(2000);
    for (bool stall : {true, false}) {
        SCOPED_TRACE(stall ? "erase stalls" : "flash stays busy");
        auto loader = plugLoader();
        if (stall) {
            loader->setEraseStall(true);
        } else {
            loader->setErasePolls(sim::BootLoader::kBusyForever);
        }
        FX3BootDevice boot;
        deviceOf(loader)->log().clear();

        EXPECT_EQ(boot.DownloadFirmware(writeImage("spi.img", spiImage(1000)).c_str(), fx3::kMediaSpiFlash),
                  fx3::kEraseFailed);
        std::vector<sim::LogEntry> sent = vendorRequests(deviceOf(loader));
        EXPECT_TRUE(only(sent, 0xC2, 0x40).empty());
        EXPECT_EQ(only(sent, 0xC4, 0xC0).empty(), stall);
        boot.Close();
        unplugAll();
    }
}

// The page index is 16 bits: an image past 16 MiB would wrap onto the start
// of the flash, so it is refused before anything is erased.
TEST_F(SpiDownloadTest, ImageBeyondThePageIndexIsRefused) {
    auto loader = plugLoader();
    FX3BootDevice boot;
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(writeImage("big.img", spiImage(0x1000001)).c_str(), fx3::kMediaSpiFlash),
              fx3::kTransferFailed);
    EXPECT_TRUE(vendorRequests(deviceOf(loader)).empty());
}

}  // namespace
}  // namespace fwtest

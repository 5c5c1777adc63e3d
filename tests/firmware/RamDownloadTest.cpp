#include <gtest/gtest.h>

#include "FirmwareFixture.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "transport/cyapi/FX3BootDevice.h"

namespace fwtest {
namespace {

constexpr uint32_t kRamLoadAddress = 0x40003000;
constexpr uint32_t kRamEntry = 0x40003100;

class RamDownloadTest : public FirmwareTest {};

uint16_t low(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t high(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

TEST_F(RamDownloadTest, ImageWithoutSignatureSendsNothing) {
    auto loader = plugLoader();
    Bytes image = ramImage({{kRamLoadAddress, pattern(64, 1)}}, kRamEntry);
    image[1] = 'X';
    std::string path = writeImage("cx.img", image);
    FX3BootDevice boot;
    ASSERT_TRUE(boot.IsOpen());
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(path.c_str(), fx3::kMediaRam), fx3::kNoSignature);
    EXPECT_EQ(deviceOf(loader)->log().count(sim::LogEntry::Kind::Control), 0u);
}

TEST_F(RamDownloadTest, SectionGoesOutInChunksWrittenAndReadBackThriceThenJumps) {
    auto loader = plugLoader();
    const Bytes data = pattern(3000, 9);
    std::string path = writeImage("ram.img", ramImage({{kRamLoadAddress, data}}, kRamEntry));
    FX3BootDevice boot;
    ASSERT_TRUE(boot.IsBootloaderActive());
    deviceOf(loader)->log().clear();

    EXPECT_EQ(boot.DownloadFirmware(path.c_str(), fx3::kMediaRam), fx3::kDownloadOk);

    struct Expected {
        uint8_t requestType;
        uint32_t address;
        uint16_t length;
    };
    std::vector<Expected> expected;
    for (uint32_t offset : {0u, 2048u}) {
        const uint16_t length = offset == 0 ? 2048 : 952;
        for (int pass = 0; pass < 3; ++pass) {
            expected.push_back({0x40, kRamLoadAddress + offset, length});
            expected.push_back({0xC0, kRamLoadAddress + offset, length});
        }
    }
    expected.push_back({0x40, kRamEntry, 0});
    std::vector<sim::LogEntry> sent = vendorRequests(deviceOf(loader));
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].request, 0xA0);
        EXPECT_EQ(sent[i].requestType, expected[i].requestType);
        EXPECT_EQ(sent[i].value, low(expected[i].address));
        EXPECT_EQ(sent[i].index, high(expected[i].address));
        EXPECT_EQ(sent[i].length, expected[i].length);
    }
    EXPECT_EQ(loader->ram(kRamLoadAddress, data.size()), data);
    EXPECT_EQ(loader->entryAddress(), kRamEntry);

    // The controller restarts as the camera: the boot interface leaves and
    // the camera takes its place as device 0.
    ASSERT_TRUE(eventually([&] { return loader->cameraDevice() != nullptr; }));
    EXPECT_FALSE(deviceOf(loader)->present());
    CCyUSBDevice camera;
    ASSERT_TRUE(camera.IsOpen());
    EXPECT_EQ(camera.CountDevices(), 1);
    EXPECT_EQ(camera.VendorID, kCameraVendor);
    EXPECT_EQ(camera.ProductID, kCameraProduct);
}

TEST_F(RamDownloadTest, OnlyTheLastOfTheThreeReadBacksMustMatch) {
    struct Case {
        int alteredReads;
        int result;
        size_t requests;  // 6 per chunk, and the jump
    };
    for (const Case& c : {Case{2, fx3::kDownloadOk, 7}, Case{3, fx3::kTransferFailed, 6}}) {
        SCOPED_TRACE(c.alteredReads);
        auto loader = plugLoader();
        std::string path = writeImage("ram.img", ramImage({{kRamLoadAddress, pattern(1024, 3)}}, kRamEntry));
        FX3BootDevice boot;
        deviceOf(loader)->log().clear();
        loader->alterRamReadBacks(c.alteredReads);

        EXPECT_EQ(boot.DownloadFirmware(path.c_str(), fx3::kMediaRam), c.result);
        EXPECT_EQ(vendorRequests(deviceOf(loader)).size(), c.requests);
        EXPECT_EQ(loader->entryAddress().has_value(), c.result == fx3::kDownloadOk);
        boot.Close();
        if (c.result == fx3::kDownloadOk) {
            ASSERT_TRUE(eventually([&] { return loader->cameraDevice() != nullptr; }));
        }
        unplugAll();
    }
}

// Nothing beyond the image is ever read or sent: the section header and each
// chunk are checked against the image before they are used.
TEST_F(RamDownloadTest, MalformedImagesStopBeforeRunningPastTheEnd) {
    Bytes whole = ramImage({{kRamLoadAddress, pattern(3000, 5)}}, kRamEntry);
    Bytes truncatedSection(whole.begin(), whole.begin() + 12 + 2500);
    Bytes halfHeader(whole.begin(), whole.begin() + 8);
    Bytes noTerminator(whole.begin(), whole.end() - 8);
    Bytes oversizedChunk = {'C', 'Y', 0, 0};
    putLe32(oversizedChunk, 512);  // 2048 bytes claimed in a 40-byte image
    putLe32(oversizedChunk, kRamLoadAddress);
    oversizedChunk.resize(40);

    struct Case {
        const char* name;
        Bytes image;
        int result;
        size_t dataBytesSent;  // image bytes written to RAM (each chunk once)
    };
    const std::vector<Case> cases = {
        {"section longer than the image", truncatedSection, fx3::kImageOverrun, 2048},
        {"half a section header", halfHeader, fx3::kImageOverrun, 0},
        {"no terminating section", noTerminator, fx3::kImageOverrun, 3000},
        {"chunk larger than the image", oversizedChunk, fx3::kChunkTooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = plugLoader();
        std::string path = writeImage("bad.img", c.image);
        FX3BootDevice boot;
        deviceOf(loader)->log().clear();

        EXPECT_EQ(boot.DownloadFirmware(path.c_str(), fx3::kMediaRam), c.result);
        size_t written = 0;
        for (const sim::LogEntry& e : vendorRequests(deviceOf(loader))) {
            EXPECT_NE(e.length, 0) << "no jump";
            if (e.requestType == 0x40) written += e.length;
        }
        EXPECT_EQ(written, 3 * c.dataBytesSent);
        EXPECT_FALSE(loader->entryAddress().has_value());
        boot.Close();
        unplugAll();
    }
}

TEST_F(RamDownloadTest, UnusableFilesAndUnknownMediaAnswerTheirCodes) {
    auto loader = plugLoader();
    const std::string image = writeImage("ram.img", ramImage({{kRamLoadAddress, pattern(16, 1)}}, kRamEntry));
    const std::string empty = writeImage("empty.img", {});
    const std::string missing = missingPath();
    struct Case {
        const char* path;
        int media;
        int result;
    };
    FX3BootDevice boot;
    deviceOf(loader)->log().clear();
    for (const Case& c : {Case{image.c_str(), 4, fx3::kBadMedia}, Case{image.c_str(), 0, fx3::kBadMedia},
                          Case{missing.c_str(), fx3::kMediaRam, fx3::kFileUnusable},
                          Case{empty.c_str(), fx3::kMediaRam, fx3::kFileUnusable},
                          Case{nullptr, fx3::kMediaRam, fx3::kFileUnusable}}) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(boot.DownloadFirmware(c.path, c.media), c.result);
    }
    EXPECT_EQ(deviceOf(loader)->log().count(sim::LogEntry::Kind::Control), 0u);
}

// A transfer that reports no bytes for a non-empty request would leave the
// chunk loop where it is for ever.
TEST_F(RamDownloadTest, TransferThatMovesNothingIsAFailure) {
    auto loader = plugLoader();
    loader->setVendorHandler(0xA0, [](const sim::SetupPacket& setup, uint8_t*) {
        return sim::ControlResult::ok(setup.isIn() ? 0 : setup.length);
    });
    std::string path = writeImage("ram.img", ramImage({{kRamLoadAddress, pattern(64, 2)}}, kRamEntry));
    FX3BootDevice boot;

    EXPECT_FALSE(boot.IsBootloaderActive());
    EXPECT_EQ(boot.DownloadFirmware(path.c_str(), fx3::kMediaRam), fx3::kTransferFailed);
    EXPECT_EQ(vendorRequests(deviceOf(loader)).size(), 3u) << "the check, one write, one read-back";
}

}  // namespace
}  // namespace fwtest

// An older CCD camera driven through the C API (test::CameraApiFixture):
// plugged on its WinUSB driver (the model table's GUID) or on the CyUSB
// driver (its product id), with the simulated camera's decoded register
// block, its frame content and its wire record at hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ZRVBASE.h"
#include "sim/Identification.h"
#include "sim/bus/WinUsbDevice.h"
#include "sim/ccd/OldCcdCameras.h"
#include "tests/support/CameraApiFixture.h"

namespace oldccdtest {

using test::Picture;
using test::Region;

constexpr uint8_t REGISTER_BLOCK = 0xB5;
constexpr uint8_t FILTER_ORDER = 0xC1;
constexpr uint8_t COMMAND_PIPE = 0x01;
constexpr uint8_t STATUS_PIPE = 0x81;

// Platform milliseconds a read may take beyond what it waits for, on a busy machine.
constexpr double READ_ROOM_MS = 10000;

// What a pixel of the delivered picture is made of: the value the rule
// gives for picture pixel (c, r).
using PixelRule = std::function<uint16_t(uint32_t c, uint32_t r)>;

// Full-readout sample k: the camera sends the SkipPixels leading samples,
// then the lines from SKIP_TOP on, so line L of the sensor starts at
// SkipPixels + L x LineSize.
inline uint16_t f(uint64_t k) { return sim::OldCcdCamera::sample(k); }

class OldCcdFixture : public test::CameraApiFixture {
protected:
    // Plugs the model on its usual driver (the catalog's), opens and initialises it.
    void openModel(uint32_t type) {
        ASSERT_NO_FATAL_FAILURE(open(type));
        camera = findCamera();
        ASSERT_NE(camera, nullptr);
    }

    // Plugs the model on the CyUSB driver by its product id instead.
    void openOnCyUsb(uint32_t type) {
        const std::optional<sim::OldCcdCameraConfig> config = sim::oldCcdConfig(type);
        ASSERT_TRUE(config.has_value());
        device = sim::plugCyUsbCamera({config->vendorId, config->productId, 0, 0, false}, {0x0A, 0x1B},
                                      [type](uint16_t, uint16_t) {
                                          return std::shared_ptr<sim::UsbCamera>(sim::makeOldCcdCamera(type));
                                      });
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(InitZORVEXResource(), 0u);
        ASSERT_EQ(ScanZORVEX(), 1u);
        ASSERT_EQ(GetZORVEXId(0, id), 0u);
        h = OpenZORVEX(id);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(InitZORVEX(h), 0u);
        device->log().clear();
        camera = findCamera();
        ASSERT_NE(camera, nullptr);
    }

    sim::OldCcdCamera* findCamera() const { return cameraOf<sim::OldCcdCamera>(*device); }

    // One exposure and its single frame.
    uint32_t takeSingle(Picture* p) {
        const uint32_t started = ExpZORVEXSingleFrame(h);
        if (started != 0) return started;
        return readSingle(p);
    }

    // Every pixel of the picture against the rule; the first few misses are reported.
    static void expectPixels(const Picture& p, const PixelRule& rule) {
        ASSERT_EQ(p.channels, 1u);
        const uint32_t bytes = p.bpp == 8 ? 1 : 2;
        ASSERT_EQ(p.data.size(), size_t(p.width) * p.height * bytes);
        int misses = 0;
        for (uint32_t r = 0; r < p.height && misses < 5; ++r) {
            for (uint32_t c = 0; c < p.width && misses < 5; ++c) {
                const size_t i = size_t(r) * p.width + c;
                const uint16_t want = rule(c, r);
                const uint16_t got = bytes == 1 ? p.data[i] : static_cast<uint16_t>(p.data[2 * i] | p.data[2 * i + 1] << 8);
                const uint16_t expected = bytes == 1 ? static_cast<uint16_t>(want >> 8) : want;
                if (got != expected) {
                    ++misses;
                    ADD_FAILURE() << "pixel (" << c << ", " << r << "): " << got << ", expected " << expected;
                }
            }
        }
    }

    // The bulk commands the camera received on its command pipe since the log was cleared.
    std::vector<std::vector<uint8_t>> commands() const {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkOut)) {
            if (e.endpoint == COMMAND_PIPE) out.push_back(e.data);
        }
        return out;
    }

    // Packets read from the data pipe since the log was cleared (a read
    // that waited out its slice moved none).
    uint32_t dataPackets() const {
        uint32_t n = 0;
        for (const sim::LogEntry& e : moved()) n += e.endpoint != STATUS_PIPE;
        return n;
    }

    // Status reads since the log was cleared.
    size_t statusReads() const {
        size_t n = 0;
        for (const sim::LogEntry& e : moved()) n += e.endpoint == STATUS_PIPE;
        return n;
    }

    // The bulk-IN transfers that moved data since the log was cleared.
    std::vector<sim::LogEntry> moved() const {
        std::vector<sim::LogEntry> out;
        for (const sim::LogEntry& e : device->log().entries(sim::LogEntry::Kind::BulkIn)) {
            if (e.status == 0) out.push_back(e);
        }
        return out;
    }

    // One GetZORVEXSingleFrame on a thread of its own, into `background`.
    void startRead() {
        readDone = false;
        reader = std::thread([this] {
            readResult = readSingle(&background);
            readDone = true;
        });
    }
    // Whether the background read ended within the time (platform ms); it is joined if so.
    bool readEnds(double ms) {
        const bool ended = test::waitFor([this] { return readDone.load(); }, ms);
        if (ended && reader.joinable()) reader.join();
        return ended;
    }
    void TearDown() override {
        if (camera != nullptr) camera->holdFrames(false);
        if (reader.joinable()) reader.join();
        CameraApiFixture::TearDown();
    }

    sim::OldCcdCamera* camera = nullptr;
    std::thread reader;
    std::atomic<bool> readDone{false};
    uint32_t readResult = 1;
    Picture background;
};

}  // namespace oldccdtest

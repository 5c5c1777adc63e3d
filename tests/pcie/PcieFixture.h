// Fixtures of the PCIe tests: a simulated card with one camera on channels
// (1, 2), opened the way the scan opens it, and record 0 set up for it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "core/CYDEV.h"
#include "sim/bus/PcieCard.h"
#include "sim/bus/SimBus.h"
#include "transport/CMOSDLL.h"
#include "transport/PCIE.h"
#include "transport/PCIEFrameFifo.h"
#include "transport/PCIEIO.h"
#include "tests/support/FramePattern.h"
#include "tests/support/Wait.h"

namespace pcietest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t PRODUCT_ID = 0xC414;
// A frame of exactly one block of image bytes: its tail lands at byte 16 of
// its second block.
constexpr uint32_t WIDTH = 2048, HEIGHT = 3840, DEPTH = 16;

inline Bytes cameraId() {
    return {0x5A, 0x52, 0x56, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
}

using test::waitFor;

inline bool consoleHas(const std::string& line) {
    for (const std::string& l : platform::recorder::consoleLines()) {
        if (l == line) return true;
    }
    return false;
}

// Checks the image bytes of a depth-16 frame against the pixel code.
inline ::testing::AssertionResult matchesPixelCode(const uint8_t* image, uint32_t width, uint32_t height,
                                                   uint32_t frame) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (size_t{y} * width + x) * 2;
            const uint16_t got = static_cast<uint16_t>(image[at] | image[at + 1] << 8);
            if (got != test::pixel16(x, y, frame)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of frame " << frame << " is "
                                                     << got << ", not " << test::pixel16(x, y, frame);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The process-wide loss counters of the parser and the reading thread.
struct Losses {
    uint32_t noHead, parseError, noTail, fifoFull, shortBlock;
    static Losses now() {
        return {PcieNoHeadLosses(), PcieParseErrorLosses(), PcieNoTailLosses(), PcieFifoFullDrops(),
                PcieShortBlockDrops()};
    }
    Losses since(const Losses& s) const {
        return {noHead - s.noHead, parseError - s.parseError, noTail - s.noTail, fifoFull - s.fifoFull,
                shortBlock - s.shortBlock};
    }
};

class PcieTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::recorder::clearAll();
        start = Losses::now();
        card = std::make_shared<sim::PcieCard>("ZRVPCIE", 3);
        sensor = card->addCamera(PRODUCT_ID, cameraId());
        ASSERT_FALSE(sim::SimBus::instance().plug(FPGA_DRIVER_GUID, card).empty());
        device = std::make_unique<ZRVPCIEDEVICE>();
        ASSERT_NE(device->Open(0), nullptr);
        camera = std::make_unique<ZRVPCIEHANDLE>();
        camera->data_ch = 1;
        camera->ctrl_ch = 2;
        camera->card = device.get();
    }

    void TearDown() override {
        CYDEV& d = cydev[0];
        d.Live = 0;
        waitFor([&] { return d.pcieThreadRunning.load() == 0; }, 60000);
        d.imagequeue.Free();
        ResetDeviceRecord(0);
        camera.reset();
        device.reset();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

    // Losses counted since the test began.
    Losses losses() const { return Losses::now().since(start); }

    // Record 0 holds the camera, as after the scan.
    CYDEV& record() {
        ResetDeviceRecord(0);
        CYDEV& d = cydev[0];
        d.handle = camera.get();
        d.ioType = ZORVEX_USBTYPE_PCIE;
        d.bustype = ZORVEX_USBTYPE_PCIE;
        return d;
    }

    // Record 0 set up for frames of the given geometry: patterns, frame
    // length, an assembly buffer of `capacity` bytes and a queue of two frames.
    CYDEV& stream(uint32_t width, uint32_t height, uint32_t depth, uint64_t capacity) {
        CYDEV& d = record();
        EXPECT_EQ(InitSyncQCamSingle(camera.get(), static_cast<int32_t>(width), static_cast<int32_t>(height),
                                     static_cast<int32_t>(depth)),
                  0);
        raw.assign(capacity, 0);
        d.rawData = raw.data();
        d.rawDataCapacity = capacity;
        d.RawDataLen = -1;
        EXPECT_TRUE(d.imagequeue.Initialize(2 * static_cast<uint32_t>(d.frameLen.load())));
        return d;
    }

    // Packets the card received on a channel, in order.
    std::vector<Bytes> sent(uint8_t channel) const {
        std::vector<Bytes> out;
        for (const sim::LogEntry& e : card->log().entries(sim::LogEntry::Kind::BulkOut)) {
            if (e.endpoint == channel) out.push_back(e.data);
        }
        return out;
    }

    size_t received(uint8_t channel) const {
        size_t n = 0;
        for (const sim::LogEntry& e : card->log().entries(sim::LogEntry::Kind::BulkIn)) n += e.endpoint == channel;
        return n;
    }

    std::shared_ptr<sim::PcieCard> card;
    std::shared_ptr<sim::PcieCamera> sensor;
    std::unique_ptr<ZRVPCIEDEVICE> device;
    std::unique_ptr<ZRVPCIEHANDLE> camera;
    Bytes raw;
    Losses start{};
};

}  // namespace pcietest

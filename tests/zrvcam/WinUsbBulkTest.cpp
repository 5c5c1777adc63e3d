// Bulk transfers, counted reads and bulk commands over WinUSB.
#include <functional>
#include <thread>

#include "WinUsbFixture.h"

namespace {

using namespace zrvtest;

using ZrvcamWinUsbBulkTest = WinUsbFixture;

TEST_F(ZrvcamWinUsbBulkTest, BulkCommandsReachTheOutEndpoint) {
    const struct {
        std::function<uint32_t(ZRVCAM&, void*)> call;
        Bytes bytes;
        const char* line;  // logged first, or null
    } cases[] = {
        {[](ZRVCAM& c, void* h) { return c.sendCoolerCommand(h, 0, 1); }, {0x01, 0x00, 0x01}, nullptr},
        {[](ZRVCAM& c, void* h) { return c.sendCoolerCommand(h, 200, 0); }, {0x01, 0xC8, 0x80}, nullptr},
        {[](ZRVCAM& c, void* h) { return c.sendCoolerCommand(h, 0, 0); }, {0x01, 0x00, 0x00}, nullptr},
        {[](ZRVCAM& c, void* h) { return c.sendCoolerCommand(h, 255, 7); }, {0x01, 0xFF, 0x81}, nullptr},
        {[](ZRVCAM& c, void* h) { return c.sendBulkZeroByte(h); }, {0x00}, nullptr},
        {[](ZRVCAM& c, void* h) {
             uint8_t d[5] = {9, 8, 7, 6, 5};
             return c.sendBulkCommand(h, 4, d);
         },
         {9, 8, 7, 6}, nullptr},
        {[](ZRVCAM& c, void* h) { return c.setVitaCCDDigitalGain_INT(h, 0x2A); }, {6, 0x2A},
         "ZORVEX|ZRVCAM|setVitaCCDDigitalGain_INT"},
        {[](ZRVCAM& c, void* h) { return c.setVitaCCDGain_INT(h, 0x1234); }, {2, 0x12, 0x34},
         "ZORVEX|ZRVCAM|setVitaCCDGain_INT"},
        {[](ZRVCAM& c, void* h) { return c.setVitaCCDExp_INT(h, 0xAB123456); }, {4, 0x12, 0x34, 0x56},
         "ZORVEX|ZRVCAM|setVitaCCDExp_INT"},
        {[](ZRVCAM& c, void* h) { return c.setVitaCCDLiveExp_INT(h, 0xBEEF); }, {5, 0xBE, 0xEF},
         "ZORVEX|ZRVCAM|setVitaCCDLiveExp_INT"},
    };
    for (const auto& c : cases) {
        device->log().clear();
        EXPECT_EQ(c.call(cam, usb), 0u);
        std::vector<sim::LogEntry> out = device->log().entries(Kind::BulkOut);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].endpoint, 0x01);
        EXPECT_EQ(out[0].data, c.bytes);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.hasLine(c.line)) << c.line;
        }
    }
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iTXD_Ex|EndPoint 1 Length 3"));
}

TEST_F(ZrvcamWinUsbBulkTest, SingleTransfersAndTheirFailures) {
    uint8_t data[4] = {1, 2, 3, 4};
    device->faults().failBulk(0x01);
    EXPECT_EQ(cam.iTXD_Ex(usb, data, 4, 0x01), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iTXD_Ex|WinUsb_WritePipe iTXD_Ex 31"));

    in->pushTransfer({5, 6, 7, 8});
    EXPECT_EQ(cam.iRXD_Ex(usb, data, 4, 0x82), 0u);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{5, 6, 7, 8}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|winusb_readpipe ep:0x82 length:4"));
    device->faults().failBulk(0x82);
    EXPECT_EQ(cam.iRXD_Ex(usb, data, 4, 0x82), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iRXD_Ex|WinUsb_ReadPipe 31"));

    EXPECT_EQ(cam.iTXD_Ex(usb, nullptr, 4, 0x01), FAILED);  // no buffer: nothing sent
    EXPECT_EQ(device->log().count(Kind::BulkOut), 1u);
}

// Packets land one after another; a short packet still takes its whole slot.
TEST_F(ZrvcamWinUsbBulkTest, CountedReadStoresEveryPacketInOrder) {
    constexpr uint32_t SIZE = 512, NUM = 4;
    in->pushUnit(pattern(SIZE, 1));
    in->pushUnit(pattern(SIZE / 2, 50));  // short packet
    in->pushUnit(pattern(SIZE, 100));
    in->pushUnit(pattern(SIZE, 200));
    Bytes frame(SIZE * NUM + 8, 0xEE);
    EXPECT_EQ(cam.readUSB2B(usb, frame.data(), SIZE, NUM, &cam.readp), 0u);
    EXPECT_EQ(cam.readp, NUM);

    Bytes shortSlot = pattern(SIZE / 2, 50);
    shortSlot.resize(SIZE, 0);
    Bytes expected = join({pattern(SIZE, 1), shortSlot, pattern(SIZE, 100), pattern(SIZE, 200)});
    expected.resize(expected.size() + 8, 0xEE);  // nothing past the last slot
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(device->log().count(Kind::BulkIn), NUM);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|readUSB2B p_size=512 p_num=4"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|i=3"));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|Finished"));
}

TEST_F(ZrvcamWinUsbBulkTest, CountedReadStopsAtTheFirstFailedPacket) {
    constexpr uint32_t SIZE = 64;
    in->pushTransfer(pattern(SIZE, 1));
    in->pushTransfer(pattern(SIZE, 2));
    in->pushTransfer(pattern(SIZE, 3), 0xC0000004u);  // failed transfer
    in->pushTransfer(pattern(SIZE, 4));
    Bytes frame(SIZE * 4, 0xEE);
    EXPECT_EQ(cam.readUSB2B(usb, frame.data(), SIZE, 4, &cam.readp), FAILED);
    EXPECT_EQ(cam.readp, 2u);
    Bytes expected = join({pattern(SIZE, 1), pattern(SIZE, 2)});
    expected.resize(SIZE * 4, 0xEE);  // the failed packet is not copied
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(device->log().count(Kind::BulkIn), 3u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|WinUsb_ReadPipe readUSB2B 31"));

    // The first packet failing leaves the count at 0; the lock was released.
    device->faults().failBulk(0x82);
    EXPECT_EQ(cam.readUSB2B(usb, frame.data(), SIZE, 4, &cam.readp), FAILED);
    EXPECT_EQ(cam.readp, 0u);
    uint8_t byte = 0;
    EXPECT_EQ(cam.vendRXD_Ex(usb, 0xBC, 0, 0, &byte, 1), 0u);
}

// While the read waits for a packet, a command of the camera gets through.
TEST_F(ZrvcamWinUsbBulkTest, CountedReadWaitingLetsACommandThrough) {
    constexpr uint32_t SIZE = 64;
    in->pushUnit(pattern(SIZE, 1));
    Bytes frame(SIZE * 2);
    std::thread reader([&] { EXPECT_EQ(cam.readUSB2B(usb, frame.data(), SIZE, 2, &cam.readp), 0u); });
    const double until = platform::clock::nowMs() + 60000 * TIME_SCALE;  // only a hang takes this long
    while (!log.hasLine("ZORVEX|ZRVCAM|readUSB2B|i=1") && platform::clock::nowMs() < until) Sleep(1);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|i=1"));
    EXPECT_EQ(cam.sendBulkZeroByte(usb), 0u);  // the second packet has not arrived
    EXPECT_EQ(cam.readp, 1u);                  // progress is visible meanwhile
    in->pushUnit(pattern(SIZE, 2));
    reader.join();
    EXPECT_EQ(Bytes(frame.begin() + SIZE, frame.end()), pattern(SIZE, 2));
}

// A cancel ends the read also while packets keep coming: the frame's packets
// stay where the camera sent them and none is stored.
TEST_F(ZrvcamWinUsbBulkTest, CountedReadCancelledWhilePacketsCome) {
    constexpr uint32_t SIZE = 64, NUM = 4;
    for (uint8_t k = 1; k <= NUM; ++k) in->pushUnit(pattern(SIZE, k));
    const std::atomic<uint8_t> cancel{1};
    Bytes frame(SIZE * NUM, 0xEE);
    EXPECT_EQ(cam.readUSB2B(usb, frame.data(), SIZE, NUM, &cam.readp, 0, &cancel), FAILED);
    EXPECT_EQ(cam.readp, 0u);
    EXPECT_EQ(frame, Bytes(SIZE * NUM, 0xEE));
    EXPECT_EQ(device->log().count(Kind::BulkIn), 0u);
    EXPECT_EQ(in->queuedBytes(), size_t(SIZE) * NUM);
}

TEST_F(ZrvcamWinUsbBulkTest, CountedReadRefusesWhatCannotHoldIt) {
    std::atomic<uint32_t> count{9};
    EXPECT_EQ(cam.readUSB2B(usb, nullptr, 64, 2, &count), FAILED);
    EXPECT_EQ(count, 0u);
    uint8_t frame[8];
    EXPECT_EQ(cam.readUSB2B(usb, frame, 0, 2, &count), FAILED);
    EXPECT_EQ(cam.readUSB2B(usb, frame, 8, 0, nullptr), 0u);  // nothing to read
    EXPECT_EQ(device->log().count(Kind::BulkIn), 0u);
}

// No frame is answered where none was read.
TEST_F(ZrvcamWinUsbBulkTest, TransportsWithoutBulkReadNoFrame) {
    for (uint8_t type : {3, 5}) {
        cam.usbtype = type;
        Bytes frame(3 * 16, 0xEE);
        EXPECT_EQ(cam.readUSB2B(usb, frame.data(), 16, 3, &cam.readp), FAILED);
        EXPECT_EQ(cam.readp, 0u);
    }
    EXPECT_TRUE(device->log().entries().empty());
}

class ZrvcamTempSensorTest : public WinUsbFixture {
protected:
    ZrvcamTempSensorTest() { bulkInPipe = 0x81; }
};

// The sensor answers intinlen bytes; bytes 1..2 are a big-endian signed value.
TEST_F(ZrvcamTempSensorTest, RawTemperatureRead) {
    const struct {
        uint32_t intinlen;
        Bytes answer;
        int16_t raw;
        size_t left;  // bytes the read leaves queued
    } cases[] = {
        {4, {0x00, 0x01, 0x2C, 0x7F}, 300, 0},
        {4, {0x00, 0xFF, 0x38, 0x00}, -200, 0},
        {64, pattern(64, 0x10), 0x1112, 0},
        {100, pattern(100, 0x80), static_cast<int16_t>(0x8182), 36},  // at most 64 bytes are read
    };
    for (const auto& c : cases) {
        cam.intinlen = c.intinlen;
        in->pushUnit(c.answer);
        EXPECT_EQ(cam.readTempSensorRaw(usb), c.raw);
        EXPECT_EQ(in->queuedBytes(), c.left);
        in->clear();
    }
    // A failed read answers the zeroed buffer.
    device->faults().failBulk(0x81);
    EXPECT_EQ(cam.readTempSensorRaw(usb), 0);
}

}  // namespace

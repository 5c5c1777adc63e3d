// Bulk transfers and counted reads over the CyUSB driver.
#include "CyUsbFixture.h"

namespace {

using namespace zrvtest;

using ZrvcamCyUsbBulkTest = CyUsbFixture;

TEST_F(ZrvcamCyUsbBulkTest, SingleTransfers) {
    open();
    EXPECT_EQ(cam.sendCoolerCommand(device.get(), 200, 0), 0u);
    EXPECT_EQ(camera->bulkOutData(0x01), (Bytes{0x01, 0xC8, 0x80}));
    EXPECT_EQ(device->FindEndPoint(0x01)->timeout, 2000u);

    camera->addInEndpoint(0x81).pushUnit({9, 8, 7});
    uint8_t buffer[8] = {};
    EXPECT_EQ(cam.iRXD_Ex(device.get(), buffer, sizeof buffer, 0x81), 0u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{9, 8, 7, 0}));
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|XferData ep:0x81 length:8"));
}

// A failed CyUSB bulk transfer resets and aborts its pipe and still answers 0.
TEST_F(ZrvcamCyUsbBulkTest, FailedTransfersAreRecoveredAndAnswerZero) {
    open();
    uint8_t data[4] = {1, 2, 3, 4};
    driver->faults().failBulk(0x01, 1, sim::CyUsbDriver::kUsbdStall);
    EXPECT_EQ(cam.iTXD_Ex(device.get(), data, 4, 0x01), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iTXD_Ex|ERROR recovery"));
    EXPECT_EQ(count(Kind::ResetPipe, 0x01), 1u);
    EXPECT_EQ(count(Kind::AbortPipe, 0x01), 1u);
    EXPECT_FALSE(driver->halted(0x01));
    EXPECT_EQ(cam.iTXD_Ex(device.get(), data, 4, 0x01), 0u);
    EXPECT_EQ(camera->bulkOutData(0x01), (Bytes{1, 2, 3, 4}));

    // Nothing arrives: the 2000 ms time-out ends the read.
    EXPECT_EQ(cam.iRXD_Ex(device.get(), data, 4, 0x81), 0u);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|iRXD_Ex|ERROR recovery"));
    EXPECT_EQ(count(Kind::ResetPipe, 0x81), 1u);
    EXPECT_EQ(driver->pendingTransfers(0x81), 0u);
}

TEST_F(ZrvcamCyUsbBulkTest, MissingDeviceOrEndpointAnswersFailure) {
    open();
    uint8_t data[4] = {};
    EXPECT_EQ(cam.iTXD_Ex(device.get(), data, 4, 0x05), FAILED);
    EXPECT_EQ(cam.iRXD_Ex(device.get(), data, 4, 0x85), FAILED);
    EXPECT_EQ(log.count("ZORVEX|ZRVCAM|XferData|ERROR ept is null"), 2u);
    EXPECT_EQ(cam.iTXD_Ex(nullptr, data, 4, 0x01), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|XferData|ERROR CCyUSBDevice is null"));
    cam.bulkinep = 0x86;  // not on this camera
    EXPECT_EQ(cam.readUSB2B(device.get(), data, 4, 1, &cam.readp), FAILED);
    EXPECT_TRUE(log.hasLine("ZORVEX|ZRVCAM|readUSB2B|ERROR ept is null"));
    EXPECT_TRUE(driver->log().entries(Kind::Ioctl).empty());
    ASSERT_TRUE(cam.usbmutex.try_lock());
    cam.usbmutex.unlock();
}

// The older cameras reach the counted read over CyUSB too: it reads real
// packets, a short one still taking its whole slot.
TEST_F(ZrvcamCyUsbBulkTest, CountedReadStoresEveryPacketInOrder) {
    open();
    constexpr uint32_t SIZE = 4096, NUM = 3;
    sim::InEndpoint& in = camera->addInEndpoint(0x81);
    in.pushUnit(pattern(SIZE, 1));
    in.pushUnit(pattern(100, 50));
    in.pushUnit(pattern(SIZE, 7));
    Bytes frame(SIZE * NUM, 0xEE);
    EXPECT_EQ(cam.readUSB2B(device.get(), frame.data(), SIZE, NUM, &cam.readp), 0u);
    EXPECT_EQ(cam.readp, NUM);
    Bytes second = pattern(100, 50);
    second.resize(SIZE, 0);
    const Bytes expected = join({pattern(SIZE, 1), second, pattern(SIZE, 7)});
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(count(Kind::BulkIn, 0x81), NUM);
}

TEST_F(ZrvcamCyUsbBulkTest, CountedReadStopsAtAFailedPacketAndRecoversThePipe) {
    open();
    constexpr uint32_t SIZE = 512;
    sim::InEndpoint& in = camera->addInEndpoint(0x81);
    in.pushTransfer(pattern(SIZE, 1));
    in.pushTransfer(pattern(SIZE, 2));
    in.pushTransfer({}, sim::CyUsbDriver::kUsbdStall);
    Bytes frame(SIZE * 4, 0xEE);
    EXPECT_EQ(cam.readUSB2B(device.get(), frame.data(), SIZE, 4, &cam.readp), FAILED);
    EXPECT_EQ(cam.readp, 2u);
    Bytes expected = join({pattern(SIZE, 1), pattern(SIZE, 2)});
    expected.resize(SIZE * 4, 0xEE);
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(count(Kind::ResetPipe, 0x81), 1u);

    // The stalled pipe was reset: the next frame reads.
    in.pushTransfer(pattern(SIZE, 3));
    EXPECT_EQ(cam.readUSB2B(device.get(), frame.data(), SIZE, 1, &cam.readp), 0u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + SIZE), pattern(SIZE, 3));
    EXPECT_EQ(cam.readp, 1u);
}

TEST_F(ZrvcamCyUsbBulkTest, RawTemperatureFromTheInterruptEndpoint) {
    open();
    cam.intinlen = 64;
    sim::InEndpoint& in = camera->addInEndpoint(0x82);
    Bytes answer(64, 0x33);
    answer[1] = 0xFE;
    answer[2] = 0x0C;
    in.pushUnit(answer);
    EXPECT_EQ(cam.readTempSensorRaw(device.get()), -500);
    EXPECT_EQ(count(Kind::BulkIn, 0x82), 1u);
}

}  // namespace

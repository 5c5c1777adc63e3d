#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CYDEV.h"
#include "tests/support/LogCapture.h"

namespace {

// Stand-ins for handles and camera objects: compared, never dereferenced.
uint8_t dummyA, dummyB;
void* const HANDLE_A = &dummyA;
void* const HANDLE_B = &dummyB;
ZRVBASE* const CAMERA = reinterpret_cast<ZRVBASE*>(&dummyA);

class DeviceTable : public ::testing::Test {
protected:
    void TearDown() override {
        for (uint32_t i = 0; i < MAXDEVICE; ++i) ResetDeviceRecord(i);
    }
};

TEST_F(DeviceTable, RecordsStartZeroWithTheirReaderAndEmptyQueue) {
    EXPECT_EQ(numdev.load(), 0u);
    for (const CYDEV& d : cydev) {
        EXPECT_EQ(d.status.load(), 0);  // neither CAMERA_LOSE nor CAMERA_ONLINE before the first reset
        EXPECT_EQ(d.handle.get(), nullptr);
        EXPECT_EQ(d.qcam.get(), nullptr);
        EXPECT_EQ(d.id[0], '\0');
        EXPECT_EQ(d.pcieRecvTimeout.load(), 0u);
        EXPECT_EQ(d.imagequeue.m_pBuffer, nullptr);
        EXPECT_EQ(d.imagequeue.GetDataLen(), 0u);
        EXPECT_EQ(d.streamreader.device.load(), nullptr);
        EXPECT_EQ(d.streamreader.current, -1);
        for (const UsbTransferSlot& s : d.streamreader.slots) {
            EXPECT_EQ(s.buffer.get(), nullptr) << "made by the first transfer";
            EXPECT_EQ(s.context, nullptr);
        }
    }
}

TEST_F(DeviceTable, AbortEventIsAutoResetAndSlotEventsManualReset) {
    const UsbStreamReader& r = cydev[3].streamreader;
    ASSERT_NE(r.abortEvent, nullptr);
    EXPECT_EQ(WaitForSingleObject(r.abortEvent, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(r.abortEvent));
    EXPECT_EQ(WaitForSingleObject(r.abortEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(r.abortEvent, 0), WAIT_TIMEOUT);  // one signal ends one wait

    HANDLE slotEvent = r.slots[15].overlapped.hEvent;
    ASSERT_NE(slotEvent, nullptr);
    EXPECT_NE(slotEvent, r.slots[0].overlapped.hEvent);
    EXPECT_EQ(WaitForSingleObject(slotEvent, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(slotEvent));
    EXPECT_EQ(WaitForSingleObject(slotEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(slotEvent, 0), WAIT_OBJECT_0);  // stays set until reset
    ResetEvent(slotEvent);
}

TEST_F(DeviceTable, LookupFindsTheLowestRecordAndNeverMatchesNull) {
    // Every record is free (null handle), yet null must not match.
    EXPECT_EQ(ZORVEX_handle2index(nullptr), NO_RECORD);
    EXPECT_EQ(ZORVEX_handle2index(HANDLE_A), NO_RECORD);

    cydev[5].handle = HANDLE_A;
    EXPECT_EQ(ZORVEX_handle2index(HANDLE_A), 5u);
    cydev[2].handle = HANDLE_A;  // held twice: the lower index wins
    EXPECT_EQ(ZORVEX_handle2index(HANDLE_A), 2u);
    cydev[7].handle = HANDLE_B;
    EXPECT_EQ(ZORVEX_handle2index(HANDLE_B), 7u);
    EXPECT_EQ(ZORVEX_handle2index(nullptr), NO_RECORD);
}

TEST_F(DeviceTable, ResetRestoresTheFreeStateAndKeepsTheRest) {
    CYDEV& d = cydev[4];
    d.qcam = CAMERA;
    d.handle = HANDLE_A;
    d.winusbfile = HANDLE_B;
    d.isopen = 1;
    d.ioThreadRunning = 1;
    d.pcieThreadRunning = 1;
    d.pcieRecvTimeout = 7;
    d.pcieSendTimeout = 9;
    d.isexposing = 1;
    d.streammode = 2;
    d.present = 1;
    d.bustype = ZORVEX_USBTYPE_WINUSB;
    d.vid = 0x1618;
    d.pid = 0xC412;
    std::memset(d.id, 'x', sizeof d.id);
    d.status = CAMERA_ONLINE;
    d.opennotify = 2;
    uint8_t raw[4];
    d.rawData = raw;
    d.rawDataCapacity = sizeof raw;
    d.asyncblock.data = raw;
    d.asyncblock.width = 640;
    d.asyncrequest = 9503;
    d.waitstart = 1.5;
    d.lastpoll = 2.5;
    d.readerstart = 3.5;
    d.controlavailable[0] = d.controlavailable[60] = 1;
    d.controlrange[60] = ControlRange{d.id, 1, 2, 3};
    // Fields outside the reset list.
    d.livecount = 12;
    d.imagequeuelength = 4096;
    d.agcpos = 100.0;
    cydev[3].status = CAMERA_ONLINE;
    cydev[5].status = CAMERA_ONLINE;

    ResetDeviceRecord(4);

    EXPECT_EQ(d.qcam.get(), nullptr);
    EXPECT_EQ(d.handle.get(), nullptr);
    EXPECT_EQ(d.winusbfile, nullptr);
    EXPECT_EQ(d.isopen.load(), 0);
    EXPECT_EQ(d.ioThreadRunning.load(), 0);
    EXPECT_EQ(d.pcieThreadRunning.load(), 0);
    EXPECT_EQ(d.pcieRecvTimeout.load(), 500u);
    EXPECT_EQ(d.pcieSendTimeout.load(), 500u);
    EXPECT_EQ(d.isexposing.load(), 0);
    EXPECT_EQ(d.streammode.load(), 0);
    EXPECT_EQ(d.present, 0);
    EXPECT_EQ(d.bustype.load(), 0);
    EXPECT_EQ(d.vid, 0);
    EXPECT_EQ(d.pid, 0);
    for (char c : d.id) EXPECT_EQ(c, '\0');
    EXPECT_EQ(d.status.load(), CAMERA_LOSE);
    EXPECT_EQ(d.opennotify.load(), 0);
    EXPECT_EQ(d.rawData, nullptr);
    EXPECT_EQ(d.rawDataCapacity, 0u);
    EXPECT_EQ(d.asyncblock.data, nullptr);
    EXPECT_EQ(d.asyncrequest.load(), 0);
    EXPECT_EQ(d.waitstart.load(), 0);
    EXPECT_EQ(d.lastpoll.load(), 0);
    EXPECT_EQ(d.readerstart.load(), 0);
    for (uint8_t a : d.controlavailable) EXPECT_EQ(a, 0);
    for (const ControlRange& r : d.controlrange) {
        EXPECT_EQ(r.id, nullptr);
        EXPECT_EQ(r.min, 0);
        EXPECT_EQ(r.max, 0);
        EXPECT_EQ(r.step, 0);
    }
    EXPECT_EQ(d.asyncblock.width, 640u);
    EXPECT_EQ(d.livecount.load(), 12);
    EXPECT_EQ(d.imagequeuelength.load(), 4096u);
    EXPECT_EQ(d.agcpos, 100.0);
    // The neighbours are untouched.
    EXPECT_EQ(cydev[3].status.load(), CAMERA_ONLINE);
    EXPECT_EQ(cydev[5].status.load(), CAMERA_ONLINE);
    d.asyncblock.width = 0;
    d.livecount = 0;
    d.imagequeuelength = 0;
    d.agcpos = 0;
}

TEST_F(DeviceTable, ResetOutsideTheTableDoesNothing) {
    for (CYDEV& d : cydev) d.status = CAMERA_ONLINE;
    ResetDeviceRecord(MAXDEVICE);
    ResetDeviceRecord(NO_RECORD);
    for (const CYDEV& d : cydev) EXPECT_EQ(d.status.load(), CAMERA_ONLINE);
}

TEST_F(DeviceTable, CameraListLogsEveryRecordBetweenStarLines) {
    std::strcpy(cydev[1].id, "ZRVK28C1234567890abcdef");
    std::memset(cydev[6].id, 'z', sizeof cydev[6].id);  // unterminated id: cut at 64 characters
    test::LogCapture log;
    getCameraList();
    const std::string stars = "ZORVEX|ZORVEX|getCameraList|" + std::string(56, '*');
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), stars);
    EXPECT_EQ(lines.back(), stars);
    EXPECT_EQ(lines[1], "ZORVEX|ZORVEX|getCameraList|index= 0 cydev[index].id = ");
    EXPECT_EQ(lines[2], "ZORVEX|ZORVEX|getCameraList|index= 1 cydev[index].id = ZRVK28C1234567890abcdef");
    EXPECT_EQ(lines[7], "ZORVEX|ZORVEX|getCameraList|index= 6 cydev[index].id = " + std::string(64, 'z'));
}

}  // namespace

// Request headers, packet sizes and the transfer forms of the endpoint classes.
#include <gtest/gtest.h>

#include "CyTestUtil.h"

namespace {

using namespace cytest;

class CyEndPointTest : public CyUsbTest {
protected:
    void SetUp() override { open(true); }
};

TEST_F(CyEndPointTest, ControlHeaderCarriesTheRequestAndTheTimeoutInSeconds) {
    camera->setVendorAnswer(0xC2, 0x1234, 0x0005, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    struct Case {
        uint32_t timeoutMs;
        uint32_t seconds;
    };
    const Case cases[] = {{10000, 10}, {500, 1}, {0, 0}, {1, 1}, {999, 1}, {1999, 1}, {2000, 2}};
    CCyControlEndPoint& control = *device->ControlEndPt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        driver->log().clear();
        control.timeout = c.timeoutMs;
        control.target = 0;
        control.requestType = 2;
        control.requestCode = 0xC2;
        control.value = 0x1234;
        control.index = 0x0005;
        Bytes answer(10, 0);
        LONG length = 10;
        ASSERT_TRUE(control.ReadRequest(answer.data(), length));
        EXPECT_EQ(length, 10);
        EXPECT_EQ(answer, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

        std::vector<sim::LogEntry> sent = ioctls(CYIOCTL_CONTROL_TRANSFER);
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& h = sent[0].data;
        EXPECT_EQ(sent[0].bytes, 48u);  // the header and the 10-byte data stage
        ASSERT_EQ(h.size(), 48u);
        EXPECT_EQ(h[0], 0xC0);
        EXPECT_EQ(h[1], 0xC2);
        EXPECT_EQ(Bytes(h.begin() + 2, h.begin() + 8), (Bytes{0x34, 0x12, 0x05, 0x00, 0x0A, 0x00}));
        EXPECT_EQ(word32At(h, 8), c.seconds);
        EXPECT_EQ(h[12], 0);
        EXPECT_EQ(h[13], 0);                    // endpoint 0
        EXPECT_EQ(word32At(h, 30), 38u);        // data offset
        EXPECT_EQ(word32At(h, 34), 10u);        // data length
    }
}

TEST_F(CyEndPointTest, ControlWriteReportsItsWholeDataStage) {
    CCyControlEndPoint& control = *device->ControlEndPt;
    control.requestCode = 0xB6;
    control.value = 7;
    control.index = 8;
    Bytes data = {9, 8, 7, 6, 5};
    LONG length = 5;
    ASSERT_TRUE(control.WriteRequest(data.data(), length));
    EXPECT_EQ(length, 5);
    std::vector<sim::UsbCamera::OutRequest> out = camera->outRequests();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].request, 0xB6);
    EXPECT_EQ(out[0].data, data);
    EXPECT_EQ(ioctls(CYIOCTL_CONTROL_TRANSFER).back().data[0], 0x40);  // OUT, vendor, device
}

TEST_F(CyEndPointTest, ControlFailuresKeepTheDriversStatusWords) {
    CCyControlEndPoint& control = *device->ControlEndPt;
    driver->faults().stallControl(0xB5);
    Bytes data(4);
    LONG length = 4;
    control.requestCode = 0xB5;
    EXPECT_FALSE(control.ReadRequest(data.data(), length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(control.usbdStatus, 0xC0000004u);
    EXPECT_EQ(control.ntStatus, 0xC0000001u);

    // The next request on endpoint 0 goes through again.
    length = 4;
    EXPECT_TRUE(control.ReadRequest(data.data(), length));
    EXPECT_EQ(control.usbdStatus, 0u);
    EXPECT_EQ(control.ntStatus, 0u);

    // A camera that runs its firmware stalls the download request.
    control.requestCode = sim::UsbCamera::kFirmwareRequest;
    length = 1;
    EXPECT_FALSE(control.WriteRequest(data.data(), length));
    EXPECT_EQ(control.usbdStatus, 0xC0000004u);
}

TEST_F(CyEndPointTest, DirectAndBufferedBulkTransfers) {
    CCyBulkEndPoint& out = *device->BulkOutEndPt;
    Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    LONG length = 8;
    ASSERT_TRUE(out.XferData(data.data(), length));
    EXPECT_EQ(length, 8);

    std::vector<sim::LogEntry> direct = ioctls(CYIOCTL_DIRECT_TRANSFER);
    ASSERT_EQ(direct.size(), 1u);
    Bytes expectedHeader(38, 0);
    expectedHeader[13] = 0x01;  // only the endpoint: no request, no time-out, no offsets
    EXPECT_EQ(direct[0].data, expectedHeader);
    EXPECT_EQ(direct[0].bytes, 38u);

    out.transferMode = CyTransferMode::Buffered;
    length = 3;
    ASSERT_TRUE(out.XferData(data.data() + 5, length));
    EXPECT_EQ(length, 3);
    std::vector<sim::LogEntry> buffered = ioctls(CYIOCTL_BUFFERED_TRANSFER);
    ASSERT_EQ(buffered.size(), 1u);
    EXPECT_EQ(buffered[0].bytes, 41u);
    EXPECT_EQ(buffered[0].data[13], 0x01);
    EXPECT_EQ(word32At(buffered[0].data, 30), 38u);
    EXPECT_EQ(word32At(buffered[0].data, 34), 3u);
    EXPECT_EQ(camera->bulkOutData(0x01), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8}));

    // A buffered IN transfer copies the data back from behind the header.
    CCyBulkEndPoint& in = *device->BulkInEndPt;
    in.transferMode = CyTransferMode::Buffered;
    camera->inEndpoint(0x81)->pushUnit({0x51, 0x52, 0x53});
    Bytes got(16, 0);
    length = 16;
    ASSERT_TRUE(in.XferData(got.data(), length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x51, 0x52, 0x53}));
}

TEST_F(CyEndPointTest, InterruptInAnswersTheStatusEndpoint) {
    camera->inEndpoint(0x82)->setIdleAnswer({0x00, 0x12, 0x34, 0x00});
    CCyInterruptEndPoint& status = *device->InterruptInEndPt;
    Bytes got(4, 0xEE);
    LONG length = 4;
    ASSERT_TRUE(status.XferData(got.data(), length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(got, (Bytes{0x00, 0x12, 0x34, 0x00}));
    EXPECT_EQ(ioctls(CYIOCTL_DIRECT_TRANSFER)[0].data[13], 0x82);
}

TEST_F(CyEndPointTest, MaximumPacketSizeFromTheDescriptorAndItsCompanion) {
    struct Case {
        const char* name;
        uint8_t attributes;
        uint16_t wMaxPacketSize;
        bool companion;
        uint8_t burst, companionAttributes;
        uint32_t maxPacketSize, packetsPerFrame;
    };
    const Case cases[] = {
        {"USB 2 bulk", 2, 0x0200, false, 0, 0, 512, 1},
        {"high-bandwidth: 3 x 1024", 3, 0x1400, false, 0, 0, 3072, 3},
        {"SuperSpeed bulk, burst 15", 2, 0x0400, true, 15, 0, 16384, 1},
        {"bulk ignores the companion's multiplier", 2, 0x0400, true, 15, 2, 16384, 1},
        {"isochronous: burst 4, multiplier 3", 1, 0x0400, true, 3, 2, 12288, 1},
        {"bits above the size and multiplier are not size", 2, 0xE200, false, 0, 0, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbEndpointDescriptor d{7, 5, 0x81, c.attributes, c.wMaxPacketSize, 0};
        UsbSuperSpeedCompanionDescriptor companion{6, 0x30, c.burst, c.companionAttributes, 0};
        CCyBulkEndPoint endpoint(device->driverHandle, &d, c.companion ? &companion : nullptr);
        EXPECT_EQ(endpoint.maxPacketSize, c.maxPacketSize);
        EXPECT_EQ(endpoint.packetsPerFrame, c.packetsPerFrame);
        EXPECT_TRUE(endpoint.isIn);
        EXPECT_EQ(endpoint.companionBurst, c.companion ? c.burst : 0);
    }
    EXPECT_EQ(device->BulkInEndPt->maxPacketSize, 16384u);  // as the camera describes it
    EXPECT_EQ(device->InterruptInEndPt->maxPacketSize, 64u);
}

TEST_F(CyEndPointTest, SetTransferSizeRoundsUpToWholePackets) {
    struct Case {
        uint16_t wMaxPacketSize;
        ULONG bytes;
        uint32_t sent;
    };
    const Case cases[] = {
        {1024, 0x80000, 0x80000},
        {1000, 0x80000, 525000},
        {512, 1, 512},
        {512, 0, 0},
        {1000, 0xFFFFFFFFu, 4294967000u},  // the largest multiple that fits
    };
    uint8_t address = 0x83;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        UsbEndpointDescriptor d{7, 5, address, 2, c.wMaxPacketSize, 0};
        CCyBulkEndPoint endpoint(device->driverHandle, &d);
        endpoint.SetTransferSize(c.bytes);
        EXPECT_EQ(driver->transferSize(address), c.sent);
        std::vector<sim::LogEntry> sent = ioctls(CYIOCTL_TRANSFER_SIZE);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().data, (Bytes{address, static_cast<uint8_t>(c.sent), static_cast<uint8_t>(c.sent >> 8),
                                           static_cast<uint8_t>(c.sent >> 16), static_cast<uint8_t>(c.sent >> 24)}));
        ++address;
    }

    // The camera's streaming endpoint keeps the ring's size.
    device->BulkInEndPt->SetTransferSize(0x80000);
    EXPECT_EQ(driver->transferSize(0x81), 0x80000u);

    // Nothing is sent without a packet size.
    size_t before = ioctls(CYIOCTL_TRANSFER_SIZE).size();
    UsbEndpointDescriptor zero{7, 5, 0x8F, 2, 0, 0};
    CCyBulkEndPoint(device->driverHandle, &zero).SetTransferSize(0x80000);
    EXPECT_EQ(ioctls(CYIOCTL_TRANSFER_SIZE).size(), before);
}

TEST_F(CyEndPointTest, WithoutADriverHandleNothingStarts) {
    UsbEndpointDescriptor d{7, 5, 0x81, 2, 512, 0};
    CCyBulkEndPoint endpoint(INVALID_HANDLE_VALUE, &d);
    Bytes buffer(16);
    LONG length = 16;
    EXPECT_FALSE(endpoint.XferData(buffer.data(), length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(endpoint.lastError, ERROR_INVALID_HANDLE);
    EXPECT_FALSE(endpoint.ResetPipe());
    EXPECT_FALSE(endpoint.AbortPipe());

    OVERLAPPED overlapped{};
    EXPECT_EQ(endpoint.BeginDataXfer(buffer.data(), 16, &overlapped), nullptr);
    EXPECT_FALSE(endpoint.WaitForTransfer(&overlapped, 0));
    EXPECT_FALSE(endpoint.FinishDataXfer(buffer.data(), length, &overlapped, nullptr));

    // A negative length starts nothing either.
    EXPECT_EQ(device->BulkOutEndPt->BeginDataXfer(buffer.data(), -1, &overlapped), nullptr);
    EXPECT_EQ(device->BulkOutEndPt->lastError, ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(ioctls(CYIOCTL_DIRECT_TRANSFER).empty());
}

TEST_F(CyEndPointTest, UnknownIoControlCodesFail) {
    uint32_t value = 0;
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(device->driverHandle, 0x220099, &value, 4, &value, 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(ioctls(0x220099).size(), 1u);
}

}  // namespace

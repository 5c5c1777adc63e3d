#include "sim/bus/WinUsbDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <vector>

#include "SimTestUtil.h"
#include "platform/Clock.h"
#include "sim/bus/UsbCamera.h"
#include "tests/support/Wait.h"

namespace {

using Bytes = std::vector<uint8_t>;
using LogKind = sim::LogEntry::Kind;
using namespace std::chrono_literals;

WINUSB_SETUP_PACKET setup(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint16_t length) {
    return WINUSB_SETUP_PACKET{type, request, value, index, length};
}

// A camera behind its WinUSB driver, opened the way the library opens it.
class WinUsbDeviceTest : public simtest::BusTest {
protected:
    void SetUp() override { open(true); }

    void open(bool hasPipe02) {
        camera = std::make_shared<sim::UsbCamera>(0x1618, 0x0E01);
        in = &camera->addInEndpoint(0x82);
        device = std::make_shared<sim::WinUsbDevice>("TESTCAM", camera, 0x82, hasPipe02);
        file = simtest::openPath(sim::SimBus::instance().plug(simtest::testGuid(20), device));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(WinUsb_Initialize(file, &usb)) << GetLastError();
    }

    void TearDown() override {
        if (usb != nullptr) WinUsb_Free(usb);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        simtest::BusTest::TearDown();
    }

    void setTimeout(uint8_t pipe, uint32_t ms) {
        ASSERT_TRUE(WinUsb_SetPipePolicy(usb, pipe, PIPE_TRANSFER_TIMEOUT, sizeof ms, &ms));
    }

    // ReadPipe: answers the last error (0 on success) and the bytes read.
    DWORD read(ULONG length, Bytes* bytes) {
        bytes->assign(length, 0);
        ULONG n = 0xFFFF;
        BOOL ok = WinUsb_ReadPipe(usb, 0x82, bytes->data(), length, &n, nullptr);
        DWORD error = ok ? 0 : GetLastError();
        bytes->resize(std::min<ULONG>(n, length));
        return error;
    }

    std::shared_ptr<sim::UsbCamera> camera;
    sim::InEndpoint* in = nullptr;
    std::shared_ptr<sim::WinUsbDevice> device;
    HANDLE file = INVALID_HANDLE_VALUE;
    WINUSB_INTERFACE_HANDLE usb = nullptr;
};

TEST_F(WinUsbDeviceTest, ControlTransfersReachTheVendorTableAndTheOutRecord) {
    camera->setVendorAnswer(0xB5, 1, 2, {0x11, 0x22, 0x33, 0x44, 0x55});
    uint8_t answer[8];
    std::fill(std::begin(answer), std::end(answer), 0xEE);
    ULONG n = 0;
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB5, 1, 2, 4), answer, sizeof answer, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Bytes(answer, answer + 5), (Bytes{0x11, 0x22, 0x33, 0x44, 0xEE}));

    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB5, 1, 3, 2), answer, 2, &n, nullptr));
    EXPECT_EQ(Bytes(answer, answer + 2), (Bytes{0, 0}));  // not in the table: zeros

    uint8_t out[3] = {9, 8, 7};
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0x40, 0xB6, 0x1234, 0x5678, 3), out, 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    std::vector<sim::UsbCamera::OutRequest> record = camera->outRequests();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].request, 0xB6);
    EXPECT_EQ(record[0].value, 0x1234);
    EXPECT_EQ(record[0].index, 0x5678);
    EXPECT_EQ(record[0].data, (Bytes{9, 8, 7}));

    // A running camera stalls the firmware request.
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup(0x40, 0xA0, 0xE600, 0, 1), out, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    // Standard requests are not answered by the generic camera.
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup(0x80, 0x06, 0x0100, 0, 8), answer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);

    std::vector<sim::LogEntry> log = device->log().entries();
    ASSERT_EQ(log.size(), 5u);
    for (const sim::LogEntry& e : log) EXPECT_EQ(e.kind, LogKind::Control) << sim::describe(e);
    EXPECT_EQ(log[0].requestType, 0xC0);
    EXPECT_EQ(log[0].data, (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(log[2].request, 0xB6);
    EXPECT_EQ(log[2].value, 0x1234);
    EXPECT_EQ(log[2].data, (Bytes{9, 8, 7}));
    EXPECT_EQ(log[3].status, ERROR_GEN_FAILURE);
}

TEST_F(WinUsbDeviceTest, VendorHandlersAnswerInPlaceOfTheTable) {
    int calls = 0;
    camera->setVendorHandler(0xA0, [&](const sim::SetupPacket& s, uint8_t* data) {
        ++calls;
        if (s.isIn()) data[0] = 0x5A;
        return sim::ControlResult::ok(s.length);
    });
    uint8_t byte = 1;
    ULONG n = 0;
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0x40, 0xA0, 0xE600, 0, 1), &byte, 1, &n, nullptr));
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xA0, 0, 0, 1), &byte, 1, &n, nullptr));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(camera->outRequests().size(), 1u);  // OUT recorded all the same
}

TEST_F(WinUsbDeviceTest, ControlFaultsStallFailAndHold) {
    device->faults().stallControl(0xB5);
    device->faults().failControl(0xB6);
    uint8_t data[4] = {};
    ULONG n = 0;
    EXPECT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB4, 0, 0, 4), data, 4, &n, nullptr));
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB5, 0, 0, 4), data, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB5, 0, 0, 4), data, 4, &n, nullptr));
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup(0x40, 0xB6, 0, 0, 4), data, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(camera->outRequests().empty());  // a failed request never reached the camera

    platform::clock::setScale(20);
    setTimeout(0x00, 100);
    device->faults().holdControl();
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB7, 0, 0, 4), data, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
}

TEST_F(WinUsbDeviceTest, ReadPipeTakesUnitsAndScriptedTransfers) {
    Bytes unit(10);
    std::iota(unit.begin(), unit.end(), 0);
    in->pushUnit(unit);
    in->pushTransfer({0xAA, 0xBB}, 0);
    in->pushTransfer({0xCC}, 0xC0000004u);
    Bytes got;
    EXPECT_EQ(read(4, &got), 0u);
    EXPECT_EQ(got, (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(read(100, &got), 0u);
    EXPECT_EQ(got, (Bytes{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(read(100, &got), 0u);
    EXPECT_EQ(got, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(read(100, &got), ERROR_GEN_FAILURE);  // the transfer's USB status
    EXPECT_EQ(got, Bytes{0xCC});

    std::vector<sim::LogEntry> reads = device->log().entries(LogKind::BulkIn);
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[1].endpoint, 0x82);
    EXPECT_EQ(reads[1].bytes, 6u);
    EXPECT_EQ(reads[1].data, (Bytes{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(reads[3].status, ERROR_GEN_FAILURE);

    // Only the bulk-IN pipe reads.
    uint8_t buffer[4];
    ULONG n = 0;
    EXPECT_FALSE(WinUsb_ReadPipe(usb, 0x81, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinUsbDeviceTest, ReadPipeWaitsForDataOrTheTimeout) {
    platform::clock::setScale(20);
    setTimeout(0x82, 100);
    uint32_t ms = 0;
    ULONG length = sizeof ms;
    ASSERT_TRUE(WinUsb_GetPipePolicy(usb, 0x82, PIPE_TRANSFER_TIMEOUT, &length, &ms));
    EXPECT_EQ(ms, 100u);
    Bytes got;
    EXPECT_EQ(read(16, &got), ERROR_SEM_TIMEOUT);
    EXPECT_TRUE(got.empty());

    // A push from another thread wakes a waiting read.
    setTimeout(0x82, 0);
    auto reader = std::async(std::launch::async, [&] {
        Bytes bytes;
        DWORD error = read(16, &bytes);
        return std::make_pair(error, bytes);
    });
    platform::clock::sleepMs(10);
    in->pushUnit({1, 2, 3});
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    auto result = reader.get();
    EXPECT_EQ(result.first, 0u);
    EXPECT_EQ(result.second, (Bytes{1, 2, 3}));
}

// An abort ends the reads waiting on its pipe at once, from another thread;
// a later read waits again. The abort comes once the device counts the read
// as waiting (one made earlier is not its to end); a lost wake-up ends at
// the pipe's time-out, failing the test instead of hanging it.
TEST_F(WinUsbDeviceTest, AbortPipeEndsTheWaitingRead) {
    setTimeout(0x82, 30000);
    auto reader = std::async(std::launch::async, [&] {
        Bytes bytes;
        return read(16, &bytes);
    });
    ASSERT_TRUE(test::waitFor([&] { return device->readsWaiting(0x82) == 1; }, 10000)) << "the read did not wait";
    ASSERT_EQ(reader.wait_for(0s), std::future_status::timeout) << "the read did not wait";
    EXPECT_TRUE(WinUsb_AbortPipe(usb, 0x82));
    EXPECT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), DWORD(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(device->readsWaiting(0x82), 0);
    EXPECT_FALSE(WinUsb_AbortPipe(usb, 0x7F)) << "no such pipe";

    setTimeout(0x82, 100);
    Bytes got;
    EXPECT_EQ(read(16, &got), ERROR_SEM_TIMEOUT) << "the abort ended only the read that waited";
}

TEST_F(WinUsbDeviceTest, ACameraPluggedAgainWakesTheNewDevicesReads) {
    device->unplug();
    WinUsb_Free(usb);
    CloseHandle(file);
    std::shared_ptr<sim::WinUsbDevice> old = std::move(device);
    device = std::make_shared<sim::WinUsbDevice>("TESTCAM", camera, 0x82);
    file = simtest::openPath(sim::SimBus::instance().plug(simtest::testGuid(20), device));
    ASSERT_TRUE(WinUsb_Initialize(file, &usb));
    old.reset();  // the old device goes after the new one took the camera
    setTimeout(0x82, 5000);  // a lost wake-up fails the test instead of hanging it

    auto reader = std::async(std::launch::async, [&] {
        Bytes bytes;
        return read(16, &bytes);
    });
    platform::clock::sleepMs(10);
    in->pushUnit({1});
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
}

TEST_F(WinUsbDeviceTest, UnplugReleasesABlockedReadAndFailsEveryLaterCall) {
    uint8_t value = 0;
    ULONG length = 1;
    ASSERT_TRUE(WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, &length, &value));
    EXPECT_EQ(value, 0);
    value = 1;
    ASSERT_TRUE(WinUsb_SetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, 1, &value));
    value = 0;
    ASSERT_TRUE(WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, &length, &value));
    EXPECT_EQ(value, 1);

    auto reader = std::async(std::launch::async, [&] {
        Bytes bytes;
        return read(16, &bytes);  // no time-out: only unplug ends it
    });
    platform::clock::sleepMs(10);
    device->unplug();
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), ERROR_DEVICE_NOT_CONNECTED);

    in->pushUnit({1});
    uint8_t buffer[4] = {};
    ULONG n = 0;
    length = 1;
    struct Call {
        const char* name;
        std::function<BOOL()> call;
    };
    const std::vector<Call> calls = {
        {"GetPipePolicy", [&] { return WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, &length, &value); }},
        {"SetPipePolicy", [&] { return WinUsb_SetPipePolicy(usb, 0x01, AUTO_CLEAR_STALL, 1, &value); }},
        {"ControlTransfer",
         [&] { return WinUsb_ControlTransfer(usb, setup(0xC0, 0xB5, 0, 0, 4), buffer, 4, &n, nullptr); }},
        {"ReadPipe", [&] { return WinUsb_ReadPipe(usb, 0x82, buffer, 4, &n, nullptr); }},
        {"WritePipe", [&] { return WinUsb_WritePipe(usb, 0x01, buffer, 4, &n, nullptr); }},
        {"Initialize",
         [&] {
             WINUSB_INTERFACE_HANDLE again = nullptr;
             return WinUsb_Initialize(file, &again);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    }
}

TEST_F(WinUsbDeviceTest, UnplugReleasesAHeldRequest) {
    device->faults().holdBulk(0x01);
    auto writer = std::async(std::launch::async, [&] {
        uint8_t data[2] = {1, 2};
        ULONG n = 0;
        return WinUsb_WritePipe(usb, 0x01, data, 2, &n, nullptr) ? 0u : GetLastError();
    });
    platform::clock::sleepMs(10);
    device->unplug();
    ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(writer.get(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(camera->bulkOutData(0x01).empty());
}

TEST_F(WinUsbDeviceTest, WritePipeSinksDataAndBulkFaultsApply) {
    uint8_t data[5] = {1, 2, 3, 4, 5};
    ULONG n = 0;
    ASSERT_TRUE(WinUsb_WritePipe(usb, 0x01, data, 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    ASSERT_TRUE(WinUsb_WritePipe(usb, 0x02, data, 1, &n, nullptr));

    device->faults().shortBulk(0x01, 1);
    ASSERT_TRUE(WinUsb_WritePipe(usb, 0x01, data + 3, 2, &n, nullptr));
    EXPECT_EQ(n, 1u);
    device->faults().failBulk(0x01);
    EXPECT_FALSE(WinUsb_WritePipe(usb, 0x01, data, 5, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_FALSE(WinUsb_WritePipe(usb, 0x82, data, 5, &n, nullptr));  // an IN pipe
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(camera->bulkOutData(0x01), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(camera->bulkOutData(0x02), Bytes{1});

    in->pushUnit(Bytes(8, 7));
    device->faults().shortBulk(0x82, 3);
    device->faults().failBulk(0x82);
    Bytes got;
    EXPECT_EQ(read(8, &got), 0u);
    EXPECT_EQ(got, Bytes(3, 7));
    EXPECT_EQ(read(8, &got), ERROR_GEN_FAILURE);
    EXPECT_EQ(read(8, &got), 0u);
    EXPECT_EQ(got, Bytes(5, 7));  // the failed read took nothing

    platform::clock::setScale(20);
    setTimeout(0x82, 50);
    in->pushUnit({1});
    device->faults().holdBulk(0x82);
    EXPECT_EQ(read(8, &got), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(read(8, &got), 0u);
    EXPECT_EQ(got, Bytes{1});
}

TEST_F(WinUsbDeviceTest, RequestLogKeepsOrderAndBytes) {
    uint8_t out[2] = {0x12, 0x34};
    uint8_t buffer[4] = {};
    ULONG n = 0;
    uint8_t one = 1;
    ASSERT_TRUE(WinUsb_SetPipePolicy(usb, 0x01, AUTO_CLEAR_STALL, 1, &one));
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0x40, 0xB0, 7, 8, 2), out, 2, &n, nullptr));
    ASSERT_TRUE(WinUsb_WritePipe(usb, 0x01, out, 2, &n, nullptr));
    in->pushUnit({0x56});
    ASSERT_TRUE(WinUsb_ReadPipe(usb, 0x82, buffer, 4, &n, nullptr));
    ASSERT_TRUE(WinUsb_ControlTransfer(usb, setup(0xC0, 0xB1, 0, 0, 1), buffer, 1, &n, nullptr));

    std::vector<sim::LogEntry> log = device->log().entries();
    ASSERT_EQ(log.size(), 5u);
    const LogKind kinds[] = {LogKind::Policy, LogKind::Control, LogKind::BulkOut, LogKind::BulkIn, LogKind::Control};
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].kind, kinds[i]) << sim::describe(log[i]);
    EXPECT_EQ(log[0].code, AUTO_CLEAR_STALL);
    EXPECT_EQ(log[0].data, Bytes{1});
    EXPECT_EQ(log[1].data, (Bytes{0x12, 0x34}));
    EXPECT_EQ(log[2].endpoint, 0x01);
    EXPECT_EQ(log[2].data, (Bytes{0x12, 0x34}));
    EXPECT_EQ(log[3].data, Bytes{0x56});
    EXPECT_EQ(log[4].request, 0xB1);
    for (size_t i = 1; i < log.size(); ++i) EXPECT_GE(log[i].timeMs, log[i - 1].timeMs);
}

TEST_F(WinUsbDeviceTest, ForcedInitializeFailure) {
    device->failInitialize(ERROR_GEN_FAILURE, 2);
    WINUSB_INTERFACE_HANDLE other = nullptr;
    EXPECT_FALSE(WinUsb_Initialize(file, &other));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_FALSE(WinUsb_Initialize(file, &other));
    ASSERT_TRUE(WinUsb_Initialize(file, &other));
    WinUsb_Free(other);
}

class WinUsbWithoutPipe02 : public WinUsbDeviceTest {
protected:
    void SetUp() override { open(false); }
};

TEST_F(WinUsbWithoutPipe02, ItsPolicyCallsFail) {
    uint8_t one = 1;
    EXPECT_TRUE(WinUsb_SetPipePolicy(usb, 0x01, AUTO_CLEAR_STALL, 1, &one));
    EXPECT_TRUE(WinUsb_SetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, 1, &one));
    EXPECT_FALSE(WinUsb_SetPipePolicy(usb, 0x02, AUTO_CLEAR_STALL, 1, &one));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ULONG length = 1;
    EXPECT_FALSE(WinUsb_GetPipePolicy(usb, 0x02, AUTO_CLEAR_STALL, &length, &one));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ULONG n = 0;
    EXPECT_FALSE(WinUsb_WritePipe(usb, 0x02, &one, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

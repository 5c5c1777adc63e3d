#include <gtest/gtest.h>

#include <cstring>

#include "TestDriver.h"

using platformtest::TestDriver;

namespace {

// A device with a WinUSB function driver that records what reaches it.
class TestWinUsb : public TestDriver, public platform::WinUsbFunction {
public:
    platform::WinUsbFunction* winUsb() override { return this; }

    DWORD initialize() override { return initError; }
    DWORD controlTransfer(const WINUSB_SETUP_PACKET& setup, uint8_t* buffer, ULONG length, ULONG* n) override {
        lastSetup = setup;
        if (length > 0) buffer[0] = 0xC0;
        *n = length;
        return error;
    }
    DWORD readPipe(uint8_t pipe, uint8_t* buffer, ULONG length, ULONG* n) override {
        lastPipe = pipe;
        std::memset(buffer, 0xAB, length);
        *n = length / 2;  // a short packet ends the read
        return error;
    }
    DWORD writePipe(uint8_t pipe, const uint8_t* buffer, ULONG length, ULONG* n) override {
        lastPipe = pipe;
        written.assign(buffer, buffer + length);
        *n = length;
        return error;
    }
    DWORD setPipePolicy(uint8_t pipe, ULONG policy, ULONG length, const void* value) override {
        lastPipe = pipe;
        lastPolicy = policy;
        policyValue = length == 1 ? *static_cast<const uint8_t*>(value) : 0xFF;
        return error;
    }
    DWORD getPipePolicy(uint8_t pipe, ULONG policy, ULONG* length, void* value) override {
        lastPipe = pipe;
        lastPolicy = policy;
        *length = 1;
        *static_cast<uint8_t*>(value) = policyValue;
        return error;
    }

    DWORD initError = ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    WINUSB_SETUP_PACKET lastSetup{};
    uint8_t lastPipe = 0;
    ULONG lastPolicy = 0;
    uint8_t policyValue = 0;
    std::vector<uint8_t> written;
};

class WinUsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<TestWinUsb>();
        path = platform::registry::add(platformtest::testGuid(20), device);
        file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(file);
        platform::registry::remove(path);
    }

    std::shared_ptr<TestWinUsb> device;
    std::string path;
    HANDLE file = INVALID_HANDLE_VALUE;
};

TEST_F(WinUsbTest, CallsReachTheFunctionDriver) {
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(file, &usb));
    ASSERT_NE(usb, nullptr);

    UCHAR buffer[8] = {};
    ULONG n = 0;
    WINUSB_SETUP_PACKET setup{0xC0, 0x12, 0x3456, 0x789A, 4};
    EXPECT_TRUE(WinUsb_ControlTransfer(usb, setup, buffer, 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buffer[0], 0xC0);
    EXPECT_EQ(device->lastSetup.Request, 0x12);
    EXPECT_EQ(device->lastSetup.Value, 0x3456);
    EXPECT_EQ(device->lastSetup.Index, 0x789A);

    EXPECT_TRUE(WinUsb_ReadPipe(usb, 0x82, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(device->lastPipe, 0x82);
    EXPECT_TRUE(WinUsb_WritePipe(usb, 0x01, buffer, 3, &n, nullptr));
    EXPECT_EQ(device->written.size(), 3u);

    UCHAR on = 1;
    EXPECT_TRUE(WinUsb_SetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, 1, &on));
    ULONG length = 1;
    UCHAR value = 0;
    EXPECT_TRUE(WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, &length, &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(device->lastPolicy, AUTO_CLEAR_STALL);

    EXPECT_TRUE(WinUsb_Free(usb));
    EXPECT_FALSE(WinUsb_ReadPipe(usb, 0x82, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WinUsb_Free(usb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinUsbTest, FunctionErrorsBecomeTheLastErrorWithTheCountSoFar) {
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(file, &usb));
    device->error = ERROR_DEVICE_NOT_CONNECTED;
    UCHAR buffer[8] = {};
    ULONG n = 0;
    EXPECT_FALSE(WinUsb_ReadPipe(usb, 0x82, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(n, 4u);
    ULONG length = 1;
    EXPECT_FALSE(WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, &length, buffer));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    WinUsb_Free(usb);
}

TEST_F(WinUsbTest, BadArgumentsAreRefusedBeforeTheFunctionDriver) {
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(file, &usb));
    OVERLAPPED ov{};
    UCHAR buffer[4] = {};
    ULONG n = 0;
    WINUSB_SETUP_PACKET setup{0x40, 1, 0, 0, 0};
    EXPECT_FALSE(WinUsb_ControlTransfer(usb, setup, buffer, 4, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(WinUsb_ReadPipe(usb, 0x82, nullptr, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WinUsb_GetPipePolicy(usb, 0x82, AUTO_CLEAR_STALL, nullptr, buffer));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(device->lastPipe, 0);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(WinUsb_Free(event));  // not an interface handle
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(usb));
    EXPECT_TRUE(WinUsb_Free(usb));
}

TEST_F(WinUsbTest, InitializeFailures) {
    WINUSB_INTERFACE_HANDLE usb = reinterpret_cast<WINUSB_INTERFACE_HANDLE>(uintptr_t{1});
    device->initError = ERROR_GEN_FAILURE;
    EXPECT_FALSE(WinUsb_Initialize(file, &usb));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(usb, nullptr);

    EXPECT_FALSE(WinUsb_Initialize(nullptr, &usb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WinUsb_Initialize(file, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    auto plain = std::make_shared<TestDriver>();
    std::string plainPath = platform::registry::add(platformtest::testGuid(21), plain);
    HANDLE plainFile = CreateFileA(plainPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WinUsb_Initialize(plainFile, &usb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(plainFile);
    platform::registry::remove(plainPath);
}

TEST_F(WinUsbTest, AnInterfaceHandleKeepsItsDeviceAlive) {
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    ASSERT_TRUE(WinUsb_Initialize(file, &usb));
    std::weak_ptr<TestWinUsb> alive = device;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    platform::registry::remove(path);
    device.reset();
    ASSERT_FALSE(alive.expired());
    UCHAR buffer[2] = {};
    ULONG n = 0;
    EXPECT_TRUE(WinUsb_ReadPipe(usb, 0x82, buffer, 2, &n, nullptr));
    EXPECT_TRUE(WinUsb_Free(usb));
    EXPECT_TRUE(alive.expired());
}

TEST(Notifications, TokensAreHandedOutAndTakenBack) {
    int filter = 0;
    HDEVNOTIFY token = RegisterDeviceNotificationA(nullptr, &filter, 0);
    ASSERT_NE(token, nullptr);
    EXPECT_FALSE(CloseHandle(token));
    EXPECT_TRUE(UnregisterDeviceNotification(token));
    EXPECT_FALSE(UnregisterDeviceNotification(token));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegisterDeviceNotificationA(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

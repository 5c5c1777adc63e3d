// Fixture of the CyUSB tests: a simulated camera behind the simulated CyUSB
// driver, opened through CCyUSBDevice the way the scan opens it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Recorder.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/UsbCamera.h"
#include "transport/cyapi/CCyUSBDevice.h"

namespace cytest {

using Bytes = std::vector<uint8_t>;
using Kind = sim::LogEntry::Kind;

constexpr uint16_t kVendorId = 0x1618;
constexpr uint16_t kProductId = 0xC164;
// A wait that only a broken driver lets pass (platform milliseconds).
constexpr DWORD kLongWaitMs = 60000;

// Counts the port resets that reach it and stalls a chosen descriptor.
class TestCamera : public sim::UsbCamera {
public:
    using sim::UsbCamera::UsbCamera;
    void portReset() override { ++resets; }
    std::atomic<int> resets{0};
    std::atomic<int> stalledDescriptor{-1};  // wValue of a GET_DESCRIPTOR that stalls

protected:
    sim::ControlResult standardRequest(const sim::SetupPacket& setup, uint8_t* data) override {
        if (setup.value == stalledDescriptor) return sim::ControlResult::stall();
        return sim::UsbCamera::standardRequest(setup, data);
    }
};

// Streaming bulk IN 0x81, bulk OUT 0x01, interrupt IN 0x82.
inline sim::UsbDescriptors standardDescriptors(bool usb3) {
    sim::UsbDescriptors d = usb3 ? sim::UsbDescriptors::usb3() : sim::UsbDescriptors::usb2();
    d.strings("ZORVEX", "Test camera", "SN-1").bulkIn(0x81).bulkOut(0x01).interruptIn(0x82);
    return d;
}

// One overlapped transfer the test starts and finishes itself.
struct Pending {
    explicit Pending(size_t length) : buffer(length, 0xEE) {
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~Pending() { CloseHandle(overlapped.hEvent); }
    bool begin(CCyUSBEndPoint& endpoint) {
        context = endpoint.BeginDataXfer(buffer.data(), static_cast<LONG>(buffer.size()), &overlapped);
        return context != nullptr && endpoint.lastError == ERROR_IO_PENDING;
    }
    bool done() const { return WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0; }
    bool waitDone() const { return WaitForSingleObject(overlapped.hEvent, kLongWaitMs) == WAIT_OBJECT_0; }
    // FinishDataXfer; `length` gets the bytes it reports.
    bool finish(CCyUSBEndPoint& endpoint) {
        length = static_cast<LONG>(buffer.size());
        bool ok = endpoint.FinishDataXfer(buffer.data(), length, &overlapped, context);
        context = nullptr;
        return ok;
    }
    Bytes received() const { return Bytes(buffer.begin(), buffer.begin() + std::max<LONG>(length, 0)); }

    Bytes buffer;
    OVERLAPPED overlapped{};
    PUCHAR context = nullptr;
    LONG length = 0;
};

class CyUsbTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The device first: closing its handle ends what a failed test left pending.
        device.reset();
        pending.clear();
        sim::SimBus::instance().unplugAll();
        platform::recorder::clearAll();
    }

    std::shared_ptr<sim::CyUsbDriver> plug(const sim::UsbDescriptors& descriptors, uint16_t productId = kProductId) {
        auto made = std::make_shared<TestCamera>(kVendorId, productId);
        made->setDescriptors(descriptors);
        std::shared_ptr<sim::CyUsbDriver> plugged = sim::CyUsbDriver::plug("TESTCAM", made);
        if (!camera) {
            camera = made;
            driver = plugged;
        }
        return plugged;
    }

    // Plugs the standard camera and opens it.
    void open(bool usb3) {
        plug(standardDescriptors(usb3));
        ASSERT_NE(driver, nullptr);
        device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
        ASSERT_TRUE(device->Open(0));
    }

    Pending& startTransfer(CCyUSBEndPoint& endpoint, size_t length) {
        pending.push_back(std::make_unique<Pending>(length));
        EXPECT_TRUE(pending.back()->begin(endpoint)) << endpoint.lastError;
        return *pending.back();
    }

    // The Ioctl entries of one code, in order.
    std::vector<sim::LogEntry> ioctls(DWORD code) const {
        std::vector<sim::LogEntry> out;
        for (const sim::LogEntry& e : driver->log().entries(Kind::Ioctl)) {
            if (e.code == code) out.push_back(e);
        }
        return out;
    }

    std::shared_ptr<TestCamera> camera;  // the first plugged
    std::shared_ptr<sim::CyUsbDriver> driver;
    // Outlive the device: closing its handle in TearDown completes them.
    std::vector<std::unique_ptr<Pending>> pending;
    std::unique_ptr<CCyUSBDevice> device;
};

inline uint32_t word32At(const Bytes& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

}  // namespace cytest

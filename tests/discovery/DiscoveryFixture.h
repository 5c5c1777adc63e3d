// Fixtures of the discovery tests: a model class to build in place of the
// real ones, a recorder of callback events, and a fixture that leaves the
// table, the bus and the clock as it found them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Recorder.h"
#include "core/CYDEV.h"
#include "sdk/Callbacks.h"
#include "sdk/LibraryThreads.h"
#include "sdk/ModelFactory.h"
#include "sdk/Resource.h"
#include "sdk/ZRVBASE.h"
#include "sim/CameraCatalog.h"
#include "sim/bus/CyUsbDriver.h"
#include "sim/Identification.h"
#include "sim/bus/SimBus.h"
#include "transport/cyapi/CCyUSBDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"
#include "zorvex.h"

namespace discoverytest {

using Bytes = std::vector<uint8_t>;
// A PCIe card's type code and a wait for the hot-plug thread (real time).
constexpr uint32_t PCIE_C603 = 0x6618C603;
constexpr double LONG_WAIT = 60000;

// A model with a small image that counts its own disconnects and deletion.
class TestModel : public ZRVBASE {
public:
    static std::atomic<int> alive;
    static std::atomic<int> disconnects;
    explicit TestModel(uint32_t width = 64, uint32_t height = 48) {
        ccdimagew = width;
        ccdimageh = height;
        ++alive;
    }
    ~TestModel() override { --alive; }
    uint32_t DisConnectCamera(void* handle) override {
        ++disconnects;
        return ZRVBASE::DisConnectCamera(handle);
    }
};
inline std::atomic<int> TestModel::alive{0};
inline std::atomic<int> TestModel::disconnects{0};

inline void useTestModel(std::initializer_list<uint32_t> types) {
    for (uint32_t type : types) RegisterTestModelClass(type, [] { return new TestModel; });
}

// One callback event; ids that the event points at are copied when it fires.
struct Event {
    void* handle;
    uint32_t event;
    uint64_t param;
    void* ptr;
    std::vector<std::string> ids;
};

class Events {
public:
    static uint32_t callback(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr) {
        Event e{handle, event, param, ptr, {}};
        const auto* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(param));
        if (event == ZORVEX_EVENT_SCANFINISHED) {
            for (uintptr_t i = 0; i < reinterpret_cast<uintptr_t>(ptr); ++i) e.ids.emplace_back(text + 64 * i);
        } else if (event == CAMERA_ONLINE || event == CAMERA_LOSE) {
            e.ids.emplace_back(text);
        }
        std::lock_guard<std::mutex> lock(mutex());
        list().push_back(e);
        return 7;
    }
    static std::vector<Event> all() {
        std::lock_guard<std::mutex> lock(mutex());
        return list();
    }
    static std::vector<Event> of(uint32_t event) {
        std::vector<Event> out;
        for (const Event& e : all()) {
            if (e.event == event) out.push_back(e);
        }
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Event>& list() {
        static std::vector<Event> l;
        return l;
    }
};

using test::waitFor;

inline std::string idOf(uint32_t index) { return cydev[index].id; }

// The serial text of bytes 01 23 45 ... AB: the first digit of bytes 0..14
// and both digits of the last.
inline Bytes serialBytes(uint8_t first, uint8_t last) {
    Bytes serial(16, 0x50);
    serial[0] = first;
    serial[15] = last;
    return serial;
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::recorder::clearAll();
        platform::clock::setScale(50);
        ASSERT_EQ(SetZORVEXCallBack(Events::callback, 0), 0u);
    }
    // Threads stopped, every record released, the bus empty.
    void TearDown() override {
        ZORVEXQuit();
        waitFor([] { return LibraryThreadsRunning() == 0; }, 60000);
        for (CYDEV& d : cydev) d.isopen = 0;
        ReleaseZORVEXResourceinside();
        sim::SimBus::instance().unplugAll();
        platform::clock::setScale(1);
    }

    // The simulated CyUSB camera behind a plugged device.
    static sim::UsbCamera& cameraOf(const std::shared_ptr<sim::SimDevice>& device) {
        return dynamic_cast<sim::UsbCamera&>(dynamic_cast<sim::CyUsbDriver&>(*device).function());
    }

    test::LogCapture log;
};

// A CyUSB device opened the way the scan opens it (device `number` of the bus).
inline std::unique_ptr<CCyUSBDevice> openCyUsb(uint8_t number = 0) {
    auto device = std::make_unique<CCyUSBDevice>(nullptr, CYUSBDRV_GUID, false);
    EXPECT_TRUE(device->Open(number));
    return device;
}

}  // namespace discoverytest

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "sim/bus/SimBus.h"
#include "sim/bus/WinUsbDevice.h"
#include "sim/bus/WinUsbModels.h"
#include "transport/OldDriverDevice.h"

namespace {

// A device side that answers nothing: the path lookup never talks to it.
class SilentFunction : public sim::UsbFunction {
public:
    sim::ControlResult control(const sim::SetupPacket&, uint8_t*) override { return sim::ControlResult::stall(); }
    bool bulkOut(uint8_t, const uint8_t*, uint32_t) override { return false; }
    sim::InEndpoint* inEndpoint(uint8_t) override { return nullptr; }
};

std::shared_ptr<sim::WinUsbDevice> plug(const char* modelCode) {
    auto device = std::make_shared<sim::WinUsbDevice>(modelCode, std::make_shared<SilentFunction>(), 0x82);
    EXPECT_FALSE(sim::SimBus::instance().plug(GetOldDriverGuid(modelCode), device).empty());
    return device;
}

std::string pathOf(const GUID& interfaceClass) {
    char path[2048];
    std::memset(path, 'x', sizeof path);
    if (!GetDevicePathByGuid(interfaceClass, path)) return {};
    return path;
}

class OldDriverDevice : public ::testing::Test {
protected:
    void TearDown() override { sim::SimBus::instance().unplugAll(); }
};

TEST_F(OldDriverDevice, ModelTableInScanOrderWithTypeCodes) {
    struct Row {
        const char* code;
        uint32_t type;
    };
    const Row rows[OLD_DRIVER_MODEL_COUNT] = {
        {"VISK81E", 1006}, {"ZRVG1T", 0xFFFFFFFFu}, {"ZRVG1V", 0xFFFFFFFFu}, {"ZRVG1S", 2001},
        {"ZRVK15L", 891},  {"ZRVK15P", 453},        {"ZRVK16S", 892},        {"ZRVK16T", 905},
        {"ZRVK15", 400},   {"ZRVK24", 893},         {"ZRVK77", 894},         {"ZRVK64", 613},
        {"ZRVK12", 895},   {"ZRVK21", 896},         {"ZRVK55", 897},         {"VISK73P", 220},
    };
    std::set<std::string> guids;
    for (int i = 0; i < OLD_DRIVER_MODEL_COUNT; ++i) {
        EXPECT_STREQ(OLD_DRIVER_MODELS[i], rows[i].code);
        EXPECT_EQ(GetOldDriverCamType(rows[i].code), rows[i].type) << rows[i].code;
        const GUID g = GetOldDriverGuid(rows[i].code);
        guids.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    EXPECT_EQ(guids.size(), static_cast<size_t>(OLD_DRIVER_MODEL_COUNT));
}

// Every class and type code against the simulated drivers' own copy of the
// table (written down from the device side).
TEST_F(OldDriverDevice, GuidsMatchTheDriversClasses) {
    for (const char* code : OLD_DRIVER_MODELS) {
        const sim::WinUsbModel* model = sim::findWinUsbModel(code);
        ASSERT_NE(model, nullptr) << code;
        EXPECT_TRUE(GetOldDriverGuid(code) == model->interfaceClass) << code;
        EXPECT_EQ(GetOldDriverCamType(code), model->typeCode.value_or(0xFFFFFFFFu)) << code;
    }
}

TEST_F(OldDriverDevice, UnknownModelCodes) {
    const GUID zero{};
    for (const char* code : {"ZRVK99", "", "zrvk16s", "ZRVK16S ", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GetOldDriverCamType(code), 0xFFFFFFFFu);
        EXPECT_TRUE(GetOldDriverGuid(code) == zero);
    }
    HANDLE handle = nullptr;
    EXPECT_EQ(OpenOldDriverDevice(&handle, GetOldDriverGuid("ZRVK99")), 0xFFFFFFFFu);
}

TEST_F(OldDriverDevice, FirstDeviceOfTheClassIsTheOneFound) {
    auto first = plug("ZRVK16S");
    auto second = plug("ZRVK16S");
    auto other = plug("ZRVK16T");
    const GUID cls = GetOldDriverGuid("ZRVK16S");
    EXPECT_EQ(pathOf(cls), first->path());
    EXPECT_EQ(pathOf(GetOldDriverGuid("ZRVK16T")), other->path());

    HANDLE handle = nullptr;
    ASSERT_EQ(OpenOldDriverDevice(&handle, cls), 0u);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CloseOldDriverDevice(handle), 0u);
    EXPECT_EQ(CloseOldDriverDevice(handle), 0xFFFFFFFFu);  // already closed

    // With the first gone, the second takes its place.
    first->unplug();
    EXPECT_EQ(pathOf(cls), second->path());
}

TEST_F(OldDriverDevice, AbsentClassFindsNothing) {
    plug("ZRVK16S");
    char path[16] = "untouched";
    EXPECT_EQ(GetDevicePathByGuid(GetOldDriverGuid("ZRVK24"), path), 0);
    EXPECT_STREQ(path, "untouched");
    HANDLE handle = nullptr;
    EXPECT_EQ(OpenOldDriverDevice(&handle, GetOldDriverGuid("ZRVK24")), 0xFFFFFFFFu);
    EXPECT_EQ(GetDevicePathByGuid(GetOldDriverGuid("ZRVK16S"), nullptr), 0);
    EXPECT_EQ(OpenOldDriverDevice(nullptr, GetOldDriverGuid("ZRVK16S")), 0xFFFFFFFFu);
}

TEST_F(OldDriverDevice, PathFoundWhilePluggedNoLongerOpensAfterUnplug) {
    auto device = plug("VISK73P");
    const GUID cls = GetOldDriverGuid("VISK73P");
    const std::string path = pathOf(cls);
    ASSERT_EQ(path, device->path());
    device->unplug();
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(pathOf(cls), "");
    HANDLE handle = nullptr;
    EXPECT_EQ(OpenOldDriverDevice(&handle, cls), 0xFFFFFFFFu);
}

}  // namespace

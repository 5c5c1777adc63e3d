// Helpers of the simulator tests: the bus as the library sees it, through
// SetupDi* and CreateFileA.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/UsbCamera.h"

namespace simtest {

inline GUID testGuid(uint32_t n) { return GUID{0x5157E000u + n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}; }

// The device paths SetupDi lists for the class, in order.
inline std::vector<std::string> listPaths(const GUID& interfaceClass) {
    std::vector<std::string> paths;
    HDEVINFO set = SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, i, &data)) break;
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
        std::vector<char> buffer(required);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr)) {
            paths.push_back(detail->DevicePath);
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

inline HANDLE openPath(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

// A vendor OUT request with its data stage, as the host sends it.
inline sim::ControlResult vendorOut(sim::UsbCamera& c, uint8_t request, uint16_t value, uint16_t index,
                                    std::vector<uint8_t> data) {
    sim::SetupPacket s;
    s.requestType = 0x40;
    s.request = request;
    s.value = value;
    s.index = index;
    s.length = static_cast<uint16_t>(data.size());
    return c.control(s, data.data());
}

// Every test leaves the bus empty.
class BusTest : public ::testing::Test {
protected:
    void TearDown() override { sim::SimBus::instance().unplugAll(); }
};

}  // namespace simtest

#include "transport/DeviceInterfacePath.h"

#include <cstddef>
#include <cstring>
#include <vector>

bool DeviceInterfacePath(const GUID& interfaceClass, DWORD index, std::string* path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HDEVINFO set = SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE || set == nullptr) return false;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    bool found = SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data) != FALSE;
    DWORD required = 0;
    if (found) SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
    std::vector<char> storage(required > sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
                                  ? required
                                  : sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    found = found && SetupDiGetDeviceInterfaceDetailA(set, &data, detail, static_cast<DWORD>(storage.size()),
                                                      nullptr, nullptr) != FALSE;
    const DWORD error = found ? ERROR_SUCCESS : GetLastError();
    if (found) {
        // The path may lack a terminator within the detail: bounded by its size.
        const size_t room = storage.size() - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
        path->assign(detail->DevicePath, strnlen(detail->DevicePath, room));
    }
    SetupDiDestroyDeviceInfoList(set);
    SetLastError(error);
    return found;
}

// Device-interface enumeration over the registry. A device-info list is a
// snapshot: interfaces plugged later are not in it, removed ones stay listed
// (and fail to open).
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DeviceObject.h"
#include "platform/Handles.h"

namespace platform {
namespace {

class DeviceInfoList : public KernelObject {
public:
    DeviceInfoList(const GUID& cls, std::vector<std::string> p) : interfaceClass(cls), paths(std::move(p)) {
        static std::atomic<uint32_t> serials{1};
        serial = serials.fetch_add(1);
    }
    // SP_DEVICE_INTERFACE_DATA::Reserved of entry `index`: names the list too,
    // so an entry of one list is not taken for one of another.
    ULONG_PTR entryKey(size_t index) const { return (ULONG_PTR{serial} << 32) | (index + 1); }
    // The entry an enumerated record names, or -1.
    long entryOf(const SP_DEVICE_INTERFACE_DATA& data) const {
        if ((data.Reserved >> 32) != serial) return -1;
        ULONG_PTR index = (data.Reserved & 0xFFFFFFFFu) - 1;
        return index < paths.size() ? static_cast<long>(index) : -1;
    }

    const GUID interfaceClass;
    const std::vector<std::string> paths;

private:
    uint32_t serial;
};

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace
}  // namespace platform

using platform::DeviceInfoList;
using platform::fail;

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags) {
    // Only interface lists of one class exist here, all of them present.
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (enumerator != nullptr) {  // filtering by device instance is not modelled
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    HDEVINFO set = platform::handles::create<DeviceInfoList>(INVALID_HANDLE_VALUE, *classGuid,
                                                             platform::registry::snapshot(*classGuid));
    if (set != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return set;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA devInfo, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
    std::shared_ptr<DeviceInfoList> list = platform::handles::findAs<DeviceInfoList>(set);
    if (!list) return fail(ERROR_INVALID_HANDLE);
    if (devInfo != nullptr) return fail(ERROR_NOT_SUPPORTED);  // per-device filtering is not modelled
    if (classGuid == nullptr || data == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return fail(ERROR_INVALID_USER_BUFFER);
    if (*classGuid != list->interfaceClass || index >= list->paths.size()) return fail(ERROR_NO_MORE_ITEMS);
    data->InterfaceClassGuid = list->interfaceClass;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = list->entryKey(index);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA devInfo) {
    std::shared_ptr<DeviceInfoList> list = platform::handles::findAs<DeviceInfoList>(set);
    if (!list) return fail(ERROR_INVALID_HANDLE);
    if (devInfo != nullptr) return fail(ERROR_NOT_SUPPORTED);  // device records are not modelled
    if (data == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return fail(ERROR_INVALID_USER_BUFFER);
    long entry = list->entryOf(*data);
    if (entry < 0) return fail(ERROR_INVALID_PARAMETER);

    const std::string& path = list->paths[static_cast<size_t>(entry)];
    constexpr DWORD header = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    const DWORD required = header + static_cast<DWORD>(path.size()) + 1;
    if (requiredSize != nullptr) *requiredSize = required;
    if (detail == nullptr) return fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
    // The size is checked before cbSize is read so that a tiny buffer is never overrun.
    if (detailSize < header + 1 || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        return fail(ERROR_INVALID_USER_BUFFER);
    }
    if (detailSize < required) return fail(ERROR_INSUFFICIENT_BUFFER);
    // DevicePath is declared with one element; the caller's buffer holds the rest.
    std::memcpy(reinterpret_cast<char*>(detail) + header, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) { return platform::handles::release<DeviceInfoList>(set); }

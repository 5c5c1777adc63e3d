#include "transport/fpga.h"

#include <climits>
#include <memory>
#include <new>

#include "core/Log.h"

namespace {

constexpr int32_t MAX_FPGAS = 5;  // entries of fpga_info

// A call without an open card (ZORVEX_fpga_send before ZORVEX_fpga_open, or
// after a close) says so in the debug log, never on the caller's console.
bool validHandle(const fpga_t* fpga, const char* function) {
    if (fpga != nullptr && fpga->dev != nullptr && fpga->dev != INVALID_HANDLE_VALUE) return true;
    ZLOG("ZORVEX|FPGA|%s|Invalid fpga_t device handle", function);
    return false;
}

// Opens member `index` of the driver's interface list. `listing` makes the
// end of the list a silent, normal end (error ERROR_NO_MORE_ITEMS). Answers
// the invalid handle value after a failure, with its error in *error.
HANDLE openMember(HDEVINFO set, DWORD index, bool overlapped, bool listing, DWORD* error) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &FPGA_DRIVER_GUID, index, &data)) {
        *error = GetLastError();
        if (!listing || *error != ERROR_NO_MORE_ITEMS) {
            ConsolePrintf("SetupDiEnumDeviceInterfaces failed, Error: %d\n", static_cast<int>(*error));
        }
        return INVALID_HANDLE_VALUE;
    }
    DWORD required = 0;
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        *error = GetLastError();
        ConsolePrintf("SetupDiGetDeviceInterfaceDetail failed, Error: %d\n", static_cast<int>(*error));
        return INVALID_HANDLE_VALUE;
    }
    const DWORD size = required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
                           ? static_cast<DWORD>(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
                           : required;
    std::unique_ptr<char[]> storage(new (std::nothrow) char[size]);
    if (!storage) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        ConsolePrintf("Insufficient memory.\n");
        return INVALID_HANDLE_VALUE;
    }
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr)) {
        *error = GetLastError();
        ConsolePrintf("SetupDiGetDeviceInterfaceDetail failed, Error: %d\n", static_cast<int>(*error));
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const DWORD flags = overlapped ? FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
    HANDLE dev = CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             overlapped ? &inheritable : nullptr, OPEN_EXISTING, flags, nullptr);
    if (dev == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        ConsolePrintf("CreateFile failed.  Error:%d\n", static_cast<int>(*error));
    }
    return dev;
}

HDEVINFO listCards() {
    HDEVINFO set = SetupDiGetClassDevsA(&FPGA_DRIVER_GUID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        ConsolePrintf("SetupDiGetClassDevs failed, Error: %d\n", static_cast<int>(GetLastError()));
    }
    return set;
}

// One send or receive: the driver completes it (at the latest at the
// request's time-out), so the wait for the event needs no limit of its own.
int32_t transfer(const char* function, fpga_t* fpga, DWORD code, int32_t channel, void* data, int32_t words,
                 int32_t destinationOffset, int32_t last, uint64_t timeoutMs) {
    if (!validHandle(fpga, function)) return 0;
    // A word count whose byte size does not fit the control's 32-bit size.
    if (words < 0 || words > INT32_MAX / 4) {
        ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    FpgaTransferRequest request{fpga->id, channel, words, destinationOffset, last, 0, timeoutMs};
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (ov.hEvent == nullptr) {
        ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(GetLastError()));
        return 0;
    }
    DWORD returned = 0;
    if (!DeviceIoControl(fpga->dev, code, &request, sizeof request, data, static_cast<DWORD>(words) * 4, &returned,
                         &ov)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            WaitForSingleObject(ov.hEvent, INFINITE);
            if (!GetOverlappedResult(fpga->dev, &ov, &returned, FALSE)) {
                const DWORD failure = GetLastError();
                if (failure == ERROR_OPERATION_ABORTED) {
                    if (!fpga->abortPrinted.exchange(true)) ConsolePrintf("Operation timed out or was aborted\n");
                } else {
                    ConsolePrintf("Error in GetOverlappedResult: %d\n", static_cast<int>(failure));
                }
            }
        } else {
            ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(error));
            returned = 0;
        }
    }
    CloseHandle(ov.hEvent);
    if (code == FPGA_IOCTL_RECV && returned > 0) fpga->abortPrinted = false;
    // The driver never reports more than was asked for.
    return returned > static_cast<DWORD>(words) ? words : static_cast<int32_t>(returned);
}

}  // namespace

int32_t fpga_list(fpga_info* info) {
    if (info == nullptr) return ERROR_INVALID_PARAMETER;
    info->num_fpgas = 0;
    HDEVINFO set = listCards();
    if (set == INVALID_HANDLE_VALUE) return static_cast<int32_t>(GetLastError());
    DWORD error = ERROR_SUCCESS;
    // The driver fills entry [index]: a sixth card has no entry to go to.
    for (int32_t index = 0; index < MAX_FPGAS; ++index) {
        HANDLE dev = openMember(set, static_cast<DWORD>(index), false, true, &error);
        if (dev == INVALID_HANDLE_VALUE) {
            if (error == ERROR_NO_MORE_ITEMS) error = ERROR_SUCCESS;
            break;
        }
        DWORD returned = 0;
        const BOOL ok =
            DeviceIoControl(dev, FPGA_IOCTL_INFO, &index, sizeof index, info, sizeof(fpga_info), &returned, nullptr);
        if (!ok) {
            error = GetLastError();
            ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(error));
        } else {
            info->num_fpgas += 1;
        }
        CloseHandle(dev);
        if (!ok) break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return static_cast<int32_t>(error);
}

fpga_t* fpga_open(int32_t index) {
    if (index < 0) {
        ConsolePrintf("SetupDiEnumDeviceInterfaces failed, Error: %d\n", static_cast<int>(ERROR_NO_MORE_ITEMS));
        return nullptr;
    }
    HDEVINFO set = listCards();
    if (set == INVALID_HANDLE_VALUE) return nullptr;
    DWORD error = ERROR_SUCCESS;
    HANDLE dev = openMember(set, static_cast<DWORD>(index), true, false, &error);
    SetupDiDestroyDeviceInfoList(set);
    if (dev == INVALID_HANDLE_VALUE) return nullptr;
    fpga_t* fpga = new (std::nothrow) fpga_t{dev, index};
    if (fpga == nullptr) {
        ConsolePrintf("Insufficient memory.\n");
        CloseHandle(dev);
    }
    return fpga;
}

void fpga_close(fpga_t* fpga) {
    if (!validHandle(fpga, "fpga_close")) return;
    CloseHandle(fpga->dev);
    delete fpga;
}

int32_t fpga_send(fpga_t* fpga, int32_t channel, const void* data, int32_t words, int32_t destinationOffset,
                  int32_t last, uint64_t timeoutMs) {
    // The driver reads the data from the control's output buffer and never writes it.
    return transfer("fpga_send", fpga, FPGA_IOCTL_SEND, channel, const_cast<void*>(data), words, destinationOffset, last, timeoutMs);
}

int32_t fpga_recv(fpga_t* fpga, int32_t channel, void* data, int32_t words, uint64_t timeoutMs) {
    return transfer("fpga_recv", fpga, FPGA_IOCTL_RECV, channel, data, words, 0, 0, timeoutMs);
}

void fpga_reset(fpga_t* fpga) {
    if (!validHandle(fpga, "fpga_reset")) return;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (ov.hEvent == nullptr) {
        ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(GetLastError()));
        return;
    }
    DWORD returned = 0;
    if (!DeviceIoControl(fpga->dev, FPGA_IOCTL_RESET, nullptr, 0, nullptr, 0, &returned, &ov)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            ConsolePrintf("Error in DeviceIoControl: %d\n", static_cast<int>(error));
        } else if (!GetOverlappedResult(fpga->dev, &ov, &returned, TRUE)) {
            ConsolePrintf("Error in GetOverlappedResult: %d\n", static_cast<int>(GetLastError()));
        }
    }
    CloseHandle(ov.hEvent);
}

bool fpga_gone(fpga_t* fpga) {
    if (!validHandle(fpga, "fpga_gone")) return false;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (ov.hEvent == nullptr) return false;
    fpga_info info{};
    int32_t index = fpga->id;
    DWORD returned = 0;
    // The driver answers the listing query at once, without the camera.
    DWORD error = DeviceIoControl(fpga->dev, FPGA_IOCTL_INFO, &index, sizeof index, &info, sizeof info, &returned, &ov)
                      ? ERROR_SUCCESS
                      : GetLastError();
    if (error == ERROR_IO_PENDING) {
        error = GetOverlappedResult(fpga->dev, &ov, &returned, TRUE) ? ERROR_SUCCESS : GetLastError();
    }
    CloseHandle(ov.hEvent);
    return error == ERROR_DEVICE_NOT_CONNECTED;
}

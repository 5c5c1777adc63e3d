#include "transport/cyapi/CyDriverCall.h"

bool CyDriverCall(HANDLE driver, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    if (returned != nullptr) *returned = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return false;
    DWORD bytes = 0;
    BOOL ok = DeviceIoControl(driver, code, in, inSize, out, outSize, &bytes, &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(driver, &overlapped, &bytes, TRUE);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(overlapped.hEvent);
    SetLastError(error);
    if (returned != nullptr) *returned = bytes;
    return ok != FALSE;
}

// DeviceIoControl and GetOverlappedResult: the overlapped contract between
// the library and the kernel drivers behind device handles.
#include <new>

#include "platform/Completion.h"
#include "platform/DeviceFile.h"

namespace platform {
namespace {

struct StatusError {
    uint32_t status;
    DWORD error;
};

// Failure statuses the drivers use and the Win32 errors callers see.
constexpr StatusError kStatusErrors[] = {
    {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
    {STATUS_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED},
    {STATUS_IO_TIMEOUT, ERROR_SEM_TIMEOUT},
    {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    {STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
};

DWORD errorOf(uint32_t status) {
    for (const StatusError& m : kStatusErrors) {
        if (m.status == status) return m.error;
    }
    return ERROR_GEN_FAILURE;
}

uint32_t statusOf(DWORD error) {
    for (const StatusError& m : kStatusErrors) {
        if (m.error == error) return m.status;
    }
    return STATUS_UNSUCCESSFUL;
}

// The packet and the file it was issued on, in one allocation: the driver
// may hold the packet (and read irp->file) after the handle was closed.
struct IrpOnFile {
    IrpOnFile(std::shared_ptr<DeviceFile> f, DWORD code, void* in, DWORD inLen, void* out, DWORD outLen,
              OVERLAPPED* ov)
        : owner(std::move(f)), irp(code, in, inLen, out, outLen, ov, &owner->file) {}
    std::shared_ptr<DeviceFile> owner;
    Irp irp;
};

// The answer of a completed packet.
BOOL finish(const Irp& irp, LPDWORD bytesReturned) {
    if (bytesReturned != nullptr) *bytesReturned = irp.bytes();
    if (irp.status() != STATUS_SUCCESS) {
        SetLastError(errorOf(irp.status()));
        return FALSE;
    }
    // Windows leaves the last error alone here; callers of this stand-in
    // read 0 as "completed at once".
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

ULONG_PTR loadInternal(const OVERLAPPED* ov) { return __atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE); }

}  // namespace
}  // namespace platform

using namespace platform;

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                     LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
    std::shared_ptr<DeviceFile> file = handles::findAs<DeviceFile>(device);
    if (!file || file->isClosed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((inBuffer == nullptr && inSize != 0) || (outBuffer == nullptr && outSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Irp> irp;
    try {
        auto packet = std::make_shared<IrpOnFile>(file, code, inBuffer, inSize, outBuffer, outSize, overlapped);
        irp = std::shared_ptr<Irp>(packet, &packet->irp);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (bytesReturned != nullptr) *bytesReturned = 0;
    if (overlapped != nullptr) {
        // The event is reset before the driver sees the packet: a signal left
        // from an earlier request must not read as this one's completion.
        if (overlapped->hEvent != nullptr && !ResetEvent(overlapped->hEvent)) return FALSE;
        overlapped->InternalHigh = 0;
        __atomic_store_n(&overlapped->Internal, STATUS_PENDING, __ATOMIC_RELEASE);
    }

    DispatchResult result = file->file.device->dispatch(irp);
    if (result.kind == Dispatch::Rejected) {
        DWORD error = result.error != ERROR_SUCCESS ? result.error : ERROR_GEN_FAILURE;
        // No completion follows, so nothing sets the event (it stays as the
        // submission left it). The OVERLAPPED must not read as pending for
        // ever, though: a later GetOverlappedResult(wait TRUE) would hang.
        if (overlapped != nullptr) {
            __atomic_store_n(&overlapped->Internal, ULONG_PTR{statusOf(error)}, __ATOMIC_RELEASE);
        }
        SetLastError(error);
        return FALSE;
    }
    // A close that raced with this submission may have run its cancel before
    // the driver queued the packet; cancel again so that it cannot stay pending.
    if (file->isClosed()) file->file.device->cancelFile(&file->file);

    // A handle opened without FILE_FLAG_OVERLAPPED completes the request
    // before the call returns, as on Windows, even with an OVERLAPPED given
    // (which the completion still fills in and whose event it still sets).
    if (overlapped == nullptr || (file->file.flags & FILE_FLAG_OVERLAPPED) == 0) {
        irp->waitComplete();
        return finish(*irp, bytesReturned);
    }
    if (result.kind == Dispatch::Completed && irp->isComplete()) return finish(*irp, bytesReturned);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL GetOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait) {
    if (overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (loadInternal(overlapped) == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        if (overlapped->hEvent != nullptr) {
            if (WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_FAILED) return FALSE;
        } else {
            // Without an event the wait is on the request itself; only a live
            // device handle can have one pending (closing cancels).
            if (!handles::findAs<DeviceFile>(device)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            completion::waitUntil([overlapped] { return loadInternal(overlapped) != STATUS_PENDING; },
                                  std::chrono::steady_clock::time_point::max());
        }
    }
    ULONG_PTR status = loadInternal(overlapped);
    if (status == STATUS_PENDING) {  // the event was set by someone else
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    if (bytesTransferred != nullptr) {
        *bytesTransferred = static_cast<DWORD>(__atomic_load_n(&overlapped->InternalHigh, __ATOMIC_RELAXED));
    }
    if (status != STATUS_SUCCESS) {
        SetLastError(errorOf(static_cast<uint32_t>(status)));
        return FALSE;
    }
    return TRUE;
}

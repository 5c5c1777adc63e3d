// The handle table of the stand-in: every HANDLE, HDEVINFO, HDEVNOTIFY and
// WINUSB_INTERFACE_HANDLE value names one kernel object here. Values are
// opaque and never reused, so a stale handle (for instance the event of an
// OVERLAPPED that was closed before its request completed) is simply
// unknown. Callers hold the object through a shared_ptr for the duration of
// a call, so closing the handle on another thread never frees it under them.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "platform/win32.h"

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // CloseHandle releases events and device files; the other kinds have
    // their own release call and refuse CloseHandle, as on Windows.
    virtual bool closableByCloseHandle() const { return false; }
    // Runs once, after the handle left the table and before the releasing
    // call returns.
    virtual void closed() {}
};

namespace handles {

// Answers a new handle for the object (throws std::bad_alloc).
HANDLE add(std::shared_ptr<KernelObject> object);
// Null for a null, unknown or closed handle.
std::shared_ptr<KernelObject> find(HANDLE handle);
// Removes the handle when `accept` agrees and answers its object, else null.
std::shared_ptr<KernelObject> remove(HANDLE handle, const std::function<bool(const KernelObject&)>& accept);

// Makes a T and answers its new handle; when memory runs out, sets
// ERROR_NOT_ENOUGH_MEMORY and answers `failed` (the call's failure value).
template <class T, class... Args>
HANDLE create(HANDLE failed, Args&&... args) {
    try {
        return add(std::make_shared<T>(std::forward<Args>(args)...));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failed;
    }
}

template <class T>
std::shared_ptr<T> findAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(find(handle));
}

// The release call of one kind of handle: FALSE + ERROR_INVALID_HANDLE for
// anything that is not a live T.
template <class T>
BOOL release(HANDLE handle) {
    std::shared_ptr<KernelObject> object =
        remove(handle, [](const KernelObject& o) { return dynamic_cast<const T*>(&o) != nullptr; });
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->closed();
    return TRUE;
}

}  // namespace handles
}  // namespace platform

#include "platform/DeviceFile.h"

namespace platform {

void DeviceFile::closed() {
    closed_.store(true);
    file.device->cancelFile(&file);
}

}  // namespace platform

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Only the device paths of the registry exist; an unplugged device's path is gone.
    std::shared_ptr<platform::DeviceObject> device = platform::registry::lookup(path);
    if (!device) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = platform::handles::create<platform::DeviceFile>(
        INVALID_HANDLE_VALUE, platform::FileObject{std::move(device), path, flags});
    if (handle != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return handle;
}

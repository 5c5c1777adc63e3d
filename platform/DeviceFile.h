// The kernel object behind a CreateFileA handle on a device path.
#pragma once

#include <atomic>

#include "platform/DeviceObject.h"
#include "platform/Handles.h"

namespace platform {

class DeviceFile : public KernelObject {
public:
    explicit DeviceFile(FileObject f) : file(std::move(f)) {}
    bool closableByCloseHandle() const override { return true; }
    // Marks the file closed, then has the driver cancel what is pending on it.
    void closed() override;
    bool isClosed() const { return closed_.load(); }

    const FileObject file;

private:
    std::atomic<bool> closed_{false};
};

}  // namespace platform

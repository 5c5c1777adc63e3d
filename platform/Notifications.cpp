// Device notifications. The library never passes a window, so a token is
// all there is: nothing is ever delivered to it.
#include "platform/Handles.h"

namespace platform {
namespace {
class NotificationToken : public KernelObject {};
}  // namespace
}  // namespace platform

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
    if (filter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return platform::handles::create<platform::NotificationToken>(nullptr);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY notification) {
    return platform::handles::release<platform::NotificationToken>(notification);
}

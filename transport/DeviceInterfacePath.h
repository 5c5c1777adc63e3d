// The device path of one present interface of a device-interface class.
#pragma once

#include <string>

#include "platform/win32.h"

// Member `index` of the class's present interfaces, in enumeration order (the
// detail asked once for its size, once for the data). False when there is no
// such member or a call fails; the platform's last error then tells why.
bool DeviceInterfacePath(const GUID& interfaceClass, DWORD index, std::string* path);

// Device paths of the sixteen older models that sit on WinUSB drivers of
// their own, each with its own device-interface class GUID.
#pragma once

#include <cstdint>

#include "platform/win32.h"

constexpr int OLD_DRIVER_MODEL_COUNT = 16;
// Model codes in scan order.
extern const char* const OLD_DRIVER_MODELS[OLD_DRIVER_MODEL_COUNT];

// Interface class GUID of the model code; all zeros for an unknown code.
GUID GetOldDriverGuid(const char* modelCode);
// Camera type code of the model code, or 0xFFFFFFFF.
uint32_t GetOldDriverCamType(const char* modelCode);
// 1 with the path (at most 1024 characters and a terminator) of the first
// present interface of the class, 0 when there is none.
int GetDevicePathByGuid(const GUID& interfaceClass, char* path);
// 0 with an open overlapped file handle, or 0xFFFFFFFF.
uint32_t OpenOldDriverDevice(HANDLE* handle, const GUID& interfaceClass);
// 0, or 0xFFFFFFFF when CloseHandle fails.
uint32_t CloseOldDriverDevice(HANDLE handle);

// One I/O control on the CyUSB driver's overlapped handle, run to its end:
// the request gets an event of its own and is waited for without a limit,
// because its buffers (and the OVERLAPPED) live on the caller's stack. The
// driver ends every request it keeps: held control transfers at their
// header's time-out, others by abort, reset, close or unplug.
#pragma once

#include "platform/win32.h"

// True when the call succeeded; `returned` (optional) gets the byte count.
// On failure the platform's last error tells why.
bool CyDriverCall(HANDLE driver, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD* returned = nullptr);

#include "platform/win32.h"

namespace {
// Trivially destructible, so it stays usable while static destructors run.
thread_local DWORD lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

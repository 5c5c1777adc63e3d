// What the stand-in can tell about its waits, for tests that must signal an
// event only once a thread sleeps on it (a signal given earlier would end
// the wait at once, and the test would prove nothing).
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace platform {
namespace waits {

// Threads blocked now in a wait that includes the event (0 for a handle
// that is no event).
size_t waitersOn(HANDLE event);

}  // namespace waits
}  // namespace platform

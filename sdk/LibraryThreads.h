// The library's long-lived detached threads (the per-record workers and the
// hot-plug thread). They run until the quit flag is set; ZORVEXQuit and the
// library's exit set it and wait for them (sdk/Quit.h).
#pragma once

#include <cstdint>
#include <functional>

// Starts `body` on a detached thread; false when no thread could be made.
// The first start registers the library's exit step.
bool StartLibraryThread(std::function<void()> body);
// Threads started that have not ended yet.
uint32_t LibraryThreadsRunning();
// Whether the caller runs on one of these threads (a callback may): it
// would wait for itself.
bool OnLibraryThread();
// Waits up to `realMs` real milliseconds for every thread started to end,
// but the caller's own; false when one is still running.
bool WaitForLibraryThreads(uint32_t realMs);

// Tests: a launcher that refuses (answers false) stands for a system out of
// threads; null restores the default.
using LibraryThreadLauncher = bool (*)(std::function<void()> body);
void SetLibraryThreadLauncher(LibraryThreadLauncher launcher);

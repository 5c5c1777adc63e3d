// The library's long-lived detached threads (the per-record workers and the
// hot-plug thread). They run until the quit flag is set; at process exit the
// flag is set and they are given time to leave before the device table they
// poll is destroyed.
#pragma once

#include <cstdint>
#include <functional>

// Starts `body` on a detached thread; false when no thread could be made.
bool StartLibraryThread(std::function<void()> body);
// Threads started that have not ended yet.
uint32_t LibraryThreadsRunning();

// Tests: a launcher that refuses (answers false) stands for a system out of
// threads; null restores the default.
using LibraryThreadLauncher = bool (*)(std::function<void()> body);
void SetLibraryThreadLauncher(LibraryThreadLauncher launcher);

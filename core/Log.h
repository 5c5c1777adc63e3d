// The library's debug log: OutputDebugPrintf formats at most 4095 characters
// and writes them to the debugger output when the level is at or below the
// log level. Lines follow "ZORVEX|<MODULE>|<function>|<text>".
#pragma once

#include <atomic>
#include <cstdint>

#include "zorvex.h"

namespace zlog {
extern std::atomic<uint32_t> level;    // messages above it are dropped (default 4)
extern std::atomic<uint8_t> enabled;   // 0 suppresses the debugger output
extern std::atomic<uint8_t> fileFlag;  // stored by EnableZORVEXLogFile, read by nobody
}  // namespace zlog

// Shorthand for the common level-4 line.
#define ZLOG(...) OutputDebugPrintf(4, __VA_ARGS__)

// The callback a caller registers, the callback mode the frame calls consult,
// and the quit flag that ends the library's threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "zorvex.h"

namespace zcallback {
extern std::atomic<ZORVEXCallBack> callback;  // null until registered
extern std::atomic<int32_t> mode;             // 2 synchronous, anything else asynchronous
extern std::atomic<uint8_t> quit;             // 1 ends the worker and hot-plug threads at their next poll

constexpr int32_t SYNCHRONOUS = 2;

inline bool asynchronous() { return mode.load() != SYNCHRONOUS; }
}  // namespace zcallback

// Calls the registered callback, if any, and answers its result
// (ZORVEX_ERROR when none is registered).
uint32_t FireZORVEXEvent(void* handle, uint32_t event, uint64_t param, void* ptr);

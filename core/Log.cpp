#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32.h"

namespace zlog {
std::atomic<uint32_t> level{4};
std::atomic<uint8_t> enabled{1};
std::atomic<uint8_t> fileFlag{0};
}  // namespace zlog

namespace {
constexpr size_t MESSAGE_BUFFER = 4096;
constexpr size_t TIMESTAMP_BUFFER = 128;
}  // namespace

extern "C" ZORVEX_API int OutputDebugPrintf(uint32_t level, const char* format, ...) {
    // Filtered messages cost one comparison: nothing is formatted for them.
    if (level > zlog::level.load(std::memory_order_relaxed)) return 0;
    if (zlog::enabled.load(std::memory_order_relaxed) == 0 || format == nullptr) return 0;
    char message[MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (length < 0) return 0;
    OutputDebugStringA(message);
    return length < static_cast<int>(MESSAGE_BUFFER) ? length : static_cast<int>(MESSAGE_BUFFER - 1);
}

extern "C" ZORVEX_API uint32_t SetZORVEXLogLevel(uint8_t level) {
    zlog::level = level;
    return level;
}

extern "C" ZORVEX_API void EnableZORVEXMessage(bool on) { zlog::enabled = on ? 1 : 0; }

// Only remembered: the library keeps no log file.
extern "C" ZORVEX_API void EnableZORVEXLogFile(bool on) { zlog::fileFlag = on ? 1 : 0; }

// Each thread has a buffer of its own: a text one thread reads is never
// rewritten by another's call.
extern "C" ZORVEX_API const char* GetTimeStamp(void) {
    static thread_local char text[TIMESTAMP_BUFFER];
    SYSTEMTIME t{};
    GetSystemTime(&t);
    text[0] = '\0';
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

extern "C" ZORVEX_API uint32_t GetZORVEXSDKVersion(uint32_t* year, uint32_t* month, uint32_t* day,
                                                   uint32_t* subday) {
    const uint32_t version[4] = {20, 6, 26, 0};
    uint32_t* out[4] = {year, month, day, subday};
    for (int i = 0; i < 4; ++i) {
        if (out[i] != nullptr) *out[i] = version[i];
    }
    for (int i = 0; i < 2; ++i) {
        ZLOG("ZORVEX|ZORVEX|GetZORVEXSDKVersion|%d %d %d %d", version[0], version[1], version[2], version[3]);
    }
    return 0;
}

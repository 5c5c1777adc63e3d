// Debugger output, beeps, message boxes and console lines, kept for tests.
// Every record list is bounded (the oldest entries go first) because the
// library records in production runs too.
#include "platform/Recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/Clock.h"
#include "platform/win32.h"

namespace platform {
namespace recorder {
namespace {

constexpr size_t kMaxRecords = 100000;

template <class T>
void keep(std::deque<T>& list, T entry) {
    if (list.size() == kMaxRecords) list.pop_front();
    list.push_back(std::move(entry));
}

struct Records {
    std::mutex mutex;
    bool capturing = false;
    std::deque<std::string> debug;
    std::deque<BeepRecord> beeps;
    std::deque<MessageBoxRecord> boxes;
    std::deque<std::string> console;
};

// Never destroyed: threads log after static destructors began.
Records& records() {
    static Records* r = new Records;
    return *r;
}

template <class T>
std::vector<T> copyOf(const std::deque<T>& list) {
    std::lock_guard<std::mutex> lock(records().mutex);
    return std::vector<T>(list.begin(), list.end());
}

bool copyToStderr() {
    static const bool on = [] {
        const char* env = std::getenv("ZORVEX_LOG_STDERR");
        return env != nullptr && std::strcmp(env, "1") == 0;
    }();
    return on;
}

}  // namespace

void startDebugCapture() {
    std::lock_guard<std::mutex> lock(records().mutex);
    records().debug.clear();
    records().capturing = true;
}

void stopDebugCapture() {
    std::lock_guard<std::mutex> lock(records().mutex);
    records().capturing = false;
}

std::vector<std::string> debugLines() { return copyOf(records().debug); }
std::vector<BeepRecord> beeps() { return copyOf(records().beeps); }
std::vector<MessageBoxRecord> messageBoxes() { return copyOf(records().boxes); }
std::vector<std::string> consoleLines() { return copyOf(records().console); }

void clearAll() {
    Records& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.debug.clear();
    r.beeps.clear();
    r.boxes.clear();
    r.console.clear();
}

}  // namespace recorder
}  // namespace platform

using platform::recorder::records;

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr) return;
    {
        auto& r = records();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.capturing) platform::recorder::keep(r.debug, std::string(text));
    }
    if (platform::recorder::copyToStderr()) {
        std::string line(text);
        if (line.empty() || line.back() != '\n') line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);  // one write keeps lines whole
    }
}

BOOL Beep(DWORD frequency, DWORD duration) {
    {
        auto& r = records();
        std::lock_guard<std::mutex> lock(r.mutex);
        platform::recorder::keep(r.beeps, platform::recorder::BeepRecord{frequency, duration});
    }
    platform::clock::sleepMs(duration);  // Windows blocks while the tone plays
    return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption shows as "Error" on Windows. Nobody can acknowledge the box, so it never blocks.
    platform::recorder::MessageBoxRecord box{text != nullptr ? text : "", caption != nullptr ? caption : "Error",
                                             type};
    auto& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    platform::recorder::keep(r.boxes, std::move(box));
    return IDOK;
}

int ConsolePrintf(const char* format, ...) {
    if (format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    auto& r = records();
    std::lock_guard<std::mutex> lock(r.mutex);
    platform::recorder::keep(r.console, std::move(text));
    return length;
}

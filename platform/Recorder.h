// What the stand-in records for tests: debugger output, beeps, message boxes
// and console lines. Debugger output is kept only while a capture is active;
// ZORVEX_LOG_STDERR=1 copies every debugger line to stderr.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace recorder {

struct BeepRecord {
    uint32_t frequency;
    uint32_t duration;
};

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    uint32_t type;
};

// Debugger output (OutputDebugStringA).
void startDebugCapture();  // clears and starts keeping lines
void stopDebugCapture();
std::vector<std::string> debugLines();

std::vector<BeepRecord> beeps();
std::vector<MessageBoxRecord> messageBoxes();
std::vector<std::string> consoleLines();  // ConsolePrintf output, one entry per call
void clearAll();  // beeps, message boxes, console lines and captured debug lines

}  // namespace recorder
}  // namespace platform

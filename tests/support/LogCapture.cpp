#include "tests/support/LogCapture.h"

#include <algorithm>

#include "platform/Recorder.h"

namespace test {

LogCapture::LogCapture() { platform::recorder::startDebugCapture(); }

LogCapture::~LogCapture() { platform::recorder::stopDebugCapture(); }

std::vector<std::string> LogCapture::lines() const { return platform::recorder::debugLines(); }

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

size_t LogCapture::count(const std::string& text) const {
    const std::vector<std::string> all = lines();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

bool LogCapture::hasLine(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

void LogCapture::clear() { platform::recorder::startDebugCapture(); }

}  // namespace test

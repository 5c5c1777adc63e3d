// Captures the library's debug log for the lifetime of the object.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // Some line contains `text`.
    bool contains(const std::string& text) const;
    // Lines that contain `text`.
    size_t count(const std::string& text) const;
    // Some line is exactly `line`.
    bool hasLine(const std::string& line) const;
    // Forgets what was captured so far and goes on capturing.
    void clear();
};

}  // namespace test

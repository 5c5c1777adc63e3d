// Records the calls a test camera class makes ("SetChipGain 5", ...) and
// answers what the test scripted for each name (0 when absent).
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test {

class CallRecorder {
public:
    std::map<std::string, uint32_t> results;
    std::vector<std::string> calls;

protected:
    template <class... Args>
    uint32_t record(const std::string& name, Args... args) {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        calls.push_back(line.str());
        const auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }
};

}  // namespace test

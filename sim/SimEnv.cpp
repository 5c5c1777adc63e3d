// ZORVEX_SIM: the simulated cameras plugged when the library loads.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "sim/CameraCatalog.h"

namespace sim {
namespace {

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool parseType(const std::string& text, uint32_t* type) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    *type = static_cast<uint32_t>(value);
    return true;
}

// One entry "TYPE[:SERIAL]"; answers whether a camera was plugged.
bool plugEntry(const std::string& entry) {
    size_t colon = entry.find(':');
    std::string serial = colon == std::string::npos ? "" : trim(entry.substr(colon + 1));
    uint32_t type = 0;
    if (!parseType(trim(entry.substr(0, colon)), &type) || (colon != std::string::npos && serial.empty())) {
        std::fprintf(stderr, "ZORVEX_SIM: malformed entry \"%s\" skipped\n", entry.c_str());
        return false;
    }
    if (!hasSimulatedCamera(type)) {
        std::fprintf(stderr, "ZORVEX_SIM: no simulated camera of type %u, entry skipped\n", type);
        return false;
    }
    if (!plugCamera(type, serial)) {
        std::fprintf(stderr, "ZORVEX_SIM: bad serial in entry \"%s\" skipped\n", entry.c_str());
        return false;
    }
    return true;
}

}  // namespace

int plugFromList(const std::string& list) {
    int plugged = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string entry = trim(list.substr(start, comma - start));
        start = comma + 1;
        if (!entry.empty() && plugEntry(entry)) ++plugged;
    }
    return plugged;
}

namespace {
// The registry and the bus are function-local statics, so this may run
// before or after any other initialiser.
struct PlugFromEnvironment {
    PlugFromEnvironment() {
        if (const char* list = std::getenv("ZORVEX_SIM")) plugFromList(list);
    }
} plugFromEnvironment;
}  // namespace

}  // namespace sim

#include "IncludeRules.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace layers {
namespace {

// What each folder may include, by path prefix; the longest prefix that
// matches the including file's path decides. Bottom to top: platform (the
// operating system's stand-in), core (log, device record), transport, sdk,
// cameras, then the host plug-in, which like the examples sees only the
// public headers and the operating system. The simulator reaches the library
// only through the platform's device interfaces and its own public header;
// inside it the bus and drivers lie under the shared camera parts, and those
// under each family's simulated cameras.
struct Rule {
    const char* folder;
    std::vector<const char*> may;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {"include/", {"include/"}},
        {"platform/", {"platform/"}},
        {"core/", {"platform/", "core/", "include/"}},
        {"transport/", {"platform/", "core/", "transport/", "include/"}},
        {"sdk/", {"platform/", "core/", "transport/", "sdk/", "include/"}},
        {"cameras/", {"platform/", "core/", "transport/", "sdk/", "cameras/", "include/", "codecs/ZorvexCodecs.h"}},
        {"codecs/", {"codecs/"}},
        {"x2plugin/", {"x2plugin/", "include/zorvex.h", "platform/win32.h"}},
        {"examples/", {"examples/", "include/"}},
        {"sim/bus/", {"platform/", "sim/bus/"}},
        {"sim/camera/", {"platform/", "sim/bus/", "sim/camera/"}},
        {"sim/", {"platform/", "sim/", "include/zorvex_sim.h"}},
    };
    return table;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

const Rule* ruleFor(const std::string& file) {
    const Rule* best = nullptr;
    for (const Rule& r : rules()) {
        const std::string folder = r.folder;
        if (startsWith(file, folder) && (best == nullptr || folder.size() > std::string(best->folder).size())) best = &r;
    }
    return best;
}

// The simulated camera families (sim/<family>/) sit above the bus and the
// shared parts, below the catalogue at sim/'s top; the large cooled cameras
// are USB3 cameras of a family of their own.
bool familyMayInclude(const std::string& file, const std::string& target) {
    const std::string family = file.substr(0, file.find('/', 4) + 1);  // "sim/<family>/"
    return startsWith(target, "platform/") || startsWith(target, "sim/bus/") || startsWith(target, "sim/camera/") ||
           startsWith(target, family) || (family == "sim/cooled/" && startsWith(target, "sim/usb3/"));
}

bool isTopFolder(const fs::path& root, const std::string& name) {
    return name != "." && name != ".." && fs::is_directory(root / name);
}

// The project path an include names, or "" for a system header.
std::string resolve(const fs::path& root, const std::string& file, const std::string& name) {
    const auto slash = name.find('/');
    if (slash != std::string::npos && isTopFolder(root, name.substr(0, slash))) return name;
    const fs::path beside = fs::path(file).parent_path() / name;
    if (fs::exists(root / beside)) return beside.lexically_normal().generic_string();
    if (fs::exists(root / "include" / name)) return "include/" + name;
    return "";
}

bool allowed(const std::string& file, const std::string& target) {
    if (startsWith(file, "sim/") && !startsWith(file, "sim/bus/") && !startsWith(file, "sim/camera/") &&
        file.find('/', 4) != std::string::npos) {
        return familyMayInclude(file, target);
    }
    const Rule* rule = ruleFor(file);
    if (rule == nullptr) return true;
    for (const char* prefix : rule->may) {
        if (startsWith(target, prefix)) return true;
    }
    return false;
}

}  // namespace

std::vector<Violation> FindViolations(const std::string& rootText) {
    const fs::path root(rootText);
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Violation> found;
    for (const Rule& r : rules()) {
        const fs::path top = root / std::string(r.folder).substr(0, std::string(r.folder).find('/'));
        if (!fs::is_directory(top) || std::string(r.folder).find('/') + 1 != std::string(r.folder).size()) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line) {
                std::smatch m;
                if (!std::regex_search(text, m, include)) continue;
                const std::string target = resolve(root, file, m[1].str());
                if (!target.empty() && !allowed(file, target)) found.push_back({file, line, target});
            }
        }
    }
    return found;
}

std::string Describe(const Violation& v) { return v.file + ":" + std::to_string(v.line) + " includes " + v.target; }

}  // namespace layers

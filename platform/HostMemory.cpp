#include "platform/HostMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace memory {

namespace {

constexpr uint64_t NO_LIMIT = UINT64_MAX;

uint64_t plus(uint64_t a, uint64_t b) { return a > NO_LIMIT - b ? NO_LIMIT : a + b; }

uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// The whole file, or "" when it cannot be read. These files are a few kB at
// most, and /proc and the cgroup files fill a read as far as they have
// text: a read short of the chunk is the end, which spares a read a file.
std::string readFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        if (static_cast<size_t>(got) < sizeof chunk) break;
    }
    close(fd);
    return text;
}

// Calls `line` with each line of `text` until it answers false.
template <typename F>
void eachLine(std::string_view text, F line) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        if (!line(text.substr(0, end))) return;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

bool parseNumber(std::string_view text, uint64_t& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        value = value > (NO_LIMIT - digit) / 10 ? NO_LIMIT : value * 10 + digit;
    }
    return true;
}

// The number after `key` on the line that starts with it ("MemAvailable:",
// "inactive_file"), or false when no line has it.
bool keyed(std::string_view text, std::string_view key, uint64_t& value) {
    bool found = false;
    eachLine(text, [&](std::string_view line) {
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            (line[key.size()] == ' ' || line[key.size()] == '\t')) {
            found = parseNumber(line.substr(key.size()), value);
            return false;
        }
        return true;
    });
    return found;
}

// A cgroup file of one number, "max" for none.
bool numberIn(const std::string& path, uint64_t& value) {
    const std::string text = readFile(path);
    if (text.compare(0, 3, "max") == 0) {
        value = NO_LIMIT;
        return true;
    }
    return parseNumber(text, value);
}

uint64_t keyedOr(std::string_view text, std::string_view key, uint64_t otherwise) {
    uint64_t value = 0;
    return keyed(text, key, value) ? value : otherwise;
}

// Mount points in mountinfo write a space, tab, newline and backslash as \ooo.
std::string unescaped(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// "cpu,memory" or "rw,memory": the memory controller among those listed.
bool listsMemory(std::string_view list) {
    return ("," + std::string(list) + ",").find(",memory,") != std::string::npos;
}

// The directories of one cgroup hierarchy: the process's own and the
// hierarchy's top as mounted, the limits of each between them binding it.
struct Hierarchy {
    std::string own;
    std::string top;
};

// `v2`: the unified hierarchy; otherwise the one of the memory controller.
bool findHierarchy(const std::string& root, std::string_view cgroups, std::string_view mounts, bool v2,
                   Hierarchy& found) {
    // "0::/path" (unified) or "4:memory:/path" (the controllers listed by commas).
    std::string path;
    eachLine(cgroups, [&](std::string_view line) {
        const size_t first = line.find(':');
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) return true;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const bool ours = v2 ? line.substr(0, first) == "0" && controllers.empty() : listsMemory(controllers);
        if (ours) path = std::string(line.substr(second + 1));
        return !ours;
    });
    // Empty, or outside the cgroup namespace the mounts show ("/../.."): none of them binds it.
    if (path.empty() || path == "/.." || path.compare(0, 4, "/../") == 0) return false;
    // "id parent dev root mountpoint options [optional...] - fstype source superoptions"
    bool mounted = false;
    eachLine(mounts, [&](std::string_view line) {
        std::string_view fields[5];
        std::string_view rest = line;
        for (std::string_view& field : fields) {
            const size_t space = std::min(rest.find(' '), rest.size());
            field = rest.substr(0, space);
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
        const size_t dash = rest.find(" - ");
        if (dash == std::string_view::npos) return true;
        rest.remove_prefix(dash + 3);
        const size_t typeEnd = std::min(rest.find(' '), rest.size());
        const std::string_view type = rest.substr(0, typeEnd);
        const std::string_view options = rest.substr(rest.rfind(' ') + 1);
        if (v2 ? type != "cgroup2" : (type != "cgroup" || !listsMemory(options))) return true;
        // The process's path is given from the hierarchy's root; the mount shows `fields[3]` of it.
        const std::string mountRoot = unescaped(fields[3]);
        std::string below = path;
        if (mountRoot != "/") {
            if (path.compare(0, mountRoot.size(), mountRoot) != 0 ||
                (path.size() > mountRoot.size() && path[mountRoot.size()] != '/')) {
                return true;
            }
            below = path.substr(mountRoot.size());
        }
        while (!below.empty() && below.back() == '/') below.pop_back();
        found.top = root + unescaped(fields[4]);
        while (!found.top.empty() && found.top.back() == '/') found.top.pop_back();
        found.own = found.top + below;
        mounted = true;
        return false;
    });
    return mounted;
}

// What one cgroup of the unified hierarchy leaves: its memory limit less its
// use, and the swap it may still take.
uint64_t unifiedRoom(const std::string& dir, uint64_t total, uint64_t swapFree) {
    uint64_t limit = 0;
    uint64_t current = 0;
    // A limit at the host's total binds no more than the host does.
    if (!numberIn(dir + "/memory.max", limit) || limit >= total || !numberIn(dir + "/memory.current", current)) {
        return NO_LIMIT;
    }
    const std::string stat = readFile(dir + "/memory.stat");
    const uint64_t files = plus(keyedOr(stat, "active_file", 0), keyedOr(stat, "inactive_file", 0));
    uint64_t swapLimit = NO_LIMIT;
    uint64_t swapUsed = 0;
    numberIn(dir + "/memory.swap.max", swapLimit);
    numberIn(dir + "/memory.swap.current", swapUsed);
    return plus(minus(limit, minus(current, files)), std::min(minus(swapLimit, swapUsed), swapFree));
}

// The same for a cgroup of the memory controller's hierarchy, whose memsw
// limit (where the kernel accounts swap) holds memory and swap together.
uint64_t controllerRoom(const std::string& dir, uint64_t total, uint64_t swapFree) {
    uint64_t limit = 0;
    uint64_t usage = 0;
    if (!numberIn(dir + "/memory.limit_in_bytes", limit) || limit >= total ||
        !numberIn(dir + "/memory.usage_in_bytes", usage)) {
        return NO_LIMIT;
    }
    const std::string stat = readFile(dir + "/memory.stat");
    const uint64_t files = plus(keyedOr(stat, "total_active_file", 0), keyedOr(stat, "total_inactive_file", 0));
    const uint64_t room = plus(minus(limit, minus(usage, files)), swapFree);
    uint64_t both = 0;
    uint64_t bothUsed = 0;
    if (!numberIn(dir + "/memory.memsw.limit_in_bytes", both) ||
        !numberIn(dir + "/memory.memsw.usage_in_bytes", bothUsed)) {
        return room;
    }
    return std::min(room, minus(both, minus(bothUsed, files)));
}

}  // namespace

HostFigures readHostFigures(const std::string& root) {
    HostFigures figures;
    const std::string meminfo = readFile(root + "/proc/meminfo");
    uint64_t memory = 0;
    uint64_t available = 0;
    const uint64_t swapFree = keyedOr(meminfo, "SwapFree:", 0) * 1024;
    if (keyed(meminfo, "MemTotal:", memory)) figures.total = (memory + keyedOr(meminfo, "SwapTotal:", 0)) * 1024;
    if (keyed(meminfo, "MemAvailable:", available)) figures.room = (available * 1024) + swapFree;

    const std::string cgroups = readFile(root + "/proc/self/cgroup");
    if (cgroups.empty()) return figures;
    const std::string mounts = readFile(root + "/proc/self/mountinfo");
    for (bool v2 : {true, false}) {
        Hierarchy hierarchy;
        if (!findHierarchy(root, cgroups, mounts, v2, hierarchy)) continue;
        // From the process's own cgroup up to the top: a parent's limit binds its children.
        std::string dir = hierarchy.own;
        for (;;) {
            const uint64_t room =
                v2 ? unifiedRoom(dir, figures.total, swapFree) : controllerRoom(dir, figures.total, swapFree);
            figures.room = std::min(figures.room, room);
            const size_t slash = dir.rfind('/');
            if (dir.size() <= hierarchy.top.size() || slash == std::string::npos || slash < hierarchy.top.size()) break;
            dir.resize(slash);
        }
    }
    return figures;
}

}  // namespace memory
}  // namespace platform

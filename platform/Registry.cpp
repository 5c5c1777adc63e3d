#include <cstdio>
#include <mutex>

#include "platform/DeviceObject.h"

namespace platform {
namespace registry {
namespace {

struct Interface {
    GUID interfaceClass;
    std::string path;
    std::shared_ptr<DeviceObject> device;
};

struct Table {
    std::mutex mutex;
    std::vector<Interface> interfaces;  // in the order they were added
    uint32_t next = 1;
};

Table& table() {
    static Table* t = new Table;  // outlives static destructors
    return *t;
}

std::string guidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

}  // namespace

std::string add(const GUID& interfaceClass, std::shared_ptr<DeviceObject> device) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    char instance[32];
    std::snprintf(instance, sizeof instance, "%04u", t.next++);
    std::string path = "\\\\?\\sim#dev#" + std::string(instance) + "#" + guidText(interfaceClass);
    t.interfaces.push_back({interfaceClass, path, std::move(device)});
    return path;
}

bool remove(const std::string& path) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.interfaces.begin(); it != t.interfaces.end(); ++it) {
        if (it->path == path) {
            t.interfaces.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> snapshot(const GUID& interfaceClass) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<std::string> paths;
    for (const Interface& i : t.interfaces) {
        if (i.interfaceClass == interfaceClass) paths.push_back(i.path);
    }
    return paths;
}

std::shared_ptr<DeviceObject> lookup(const std::string& path) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const Interface& i : t.interfaces) {
        if (i.path == path) return i.device;
    }
    return nullptr;
}

}  // namespace registry
}  // namespace platform

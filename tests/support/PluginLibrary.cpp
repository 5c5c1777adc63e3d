#include "tests/support/PluginLibrary.h"

#include <dlfcn.h>

namespace test {

PluginLibrary::PluginLibrary(const std::string& path) {
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : "dlopen failed";
    }
}

bool PluginLibrary::unload() {
    if (m_handle == nullptr) return true;
    void* handle = m_handle;
    m_handle = nullptr;
    if (dlclose(handle) == 0) return true;
    const char* why = dlerror();
    m_error = why != nullptr ? why : "dlclose failed";
    return false;
}

void* PluginLibrary::symbol(const char* name) {
    if (m_handle == nullptr || name == nullptr) return nullptr;
    dlerror();
    void* found = dlsym(m_handle, name);
    if (found == nullptr) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : std::string(name) + " not found";
    }
    return found;
}

}  // namespace test

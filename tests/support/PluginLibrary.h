// Loads libzorvex.so the way a host loads a camera plug-in: by path with
// dlopen, then its entry points by name with dlsym.
#pragma once

#include <string>

#include "x2plugin/host/PluginEntryPoints.h"

namespace test {

class PluginLibrary {
public:
    // Loads the library at `path`; loaded() says whether that worked and
    // error() why not.
    explicit PluginLibrary(const std::string& path);
    // The library stays loaded unless unload() was called: its threads and
    // simulated devices live until the process ends, as a host keeps its
    // plug-ins loaded.
    ~PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    // Unloads the library as a host unloads a plug-in (dlclose); false, with
    // error(), when that fails.
    bool unload();
    const std::string& error() const { return m_error; }

    // Null when the library does not export the name.
    void* symbol(const char* name);
    template <class Function>
    Function function(const char* name) {
        return reinterpret_cast<Function>(symbol(name));
    }

    x2::PlugInNameFunction nameEntry() { return function<x2::PlugInNameFunction>(x2::PLUGIN_NAME_SYMBOL); }
    x2::PlugInFactoryFunction factoryEntry() {
        return function<x2::PlugInFactoryFunction>(x2::PLUGIN_FACTORY_SYMBOL);
    }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace test

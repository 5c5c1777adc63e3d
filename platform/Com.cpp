// In-process component creation over a table of registered classes.
#include <mutex>
#include <vector>

#include "platform/com.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace platform {
namespace com {
namespace {

struct Entry {
    CLSID clsid;
    ClassFactory factory;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> classes;
};

Table& table() {
    static Table* t = new Table;  // outlives static destructors
    return *t;
}

}  // namespace

void registerClass(REFCLSID clsid, ClassFactory factory) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (Entry& e : t.classes) {
        if (e.clsid == clsid) {
            e.factory = std::move(factory);
            return;
        }
    }
    t.classes.push_back({clsid, std::move(factory)});
}

void unregisterClass(REFCLSID clsid) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.classes.begin(); it != t.classes.end(); ++it) {
        if (it->clsid == clsid) {
            t.classes.erase(it);
            return;
        }
    }
}

}  // namespace com
}  // namespace platform

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
    platform::com::ClassFactory factory;
    {
        platform::com::Table& t = platform::com::table();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (const platform::com::Entry& e : t.classes) {
            if (e.clsid == clsid) factory = e.factory;
        }
    }
    // Called outside the lock: a component may create others.
    if (!factory) return REGDB_E_CLASSNOTREG;
    const HRESULT result = factory(iid, object);
    if (result < 0) *object = nullptr;
    return result;
}

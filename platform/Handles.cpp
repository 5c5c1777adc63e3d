#include "platform/Handles.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace handles {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x100;  // steps of 4 like Windows; never 0 nor INVALID_HANDLE_VALUE
};

// Never destroyed: events are created while the library loads and threads
// may still close handles after static destructors began.
Table& table() {
    static Table* t = new Table;
    return *t;
}

uintptr_t key(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

HANDLE add(std::shared_ptr<KernelObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t value = t.next;
    t.objects.emplace(value, std::move(object));
    t.next += 4;
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find(HANDLE handle) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(key(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> remove(HANDLE handle, const std::function<bool(const KernelObject&)>& accept) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(key(handle));
    if (it == t.objects.end() || !accept(*it->second)) return nullptr;
    std::shared_ptr<KernelObject> object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

}  // namespace handles
}  // namespace platform

BOOL CloseHandle(HANDLE object) {
    std::shared_ptr<platform::KernelObject> removed = platform::handles::remove(
        object, [](const platform::KernelObject& o) { return o.closableByCloseHandle(); });
    if (!removed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    removed->closed();
    return TRUE;
}

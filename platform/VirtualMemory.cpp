// Blocks of pages straight from the kernel, as VirtualAlloc gives them on
// Windows: frames of hundreds of MiB need no heap. Each block lies between
// two inaccessible pages, so that a copy past either end faults; under the
// address sanitizer the bytes between the block's end and its last page's
// end are poisoned too, so that an overrun by one byte is reported. The
// sanitizer's heap would mark the shadow of every such block twice over
// (at its mapping and at its free), which cost a large-sensor case more
// than its frames did.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/win32.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEX_ASAN 1
#endif
#endif
#ifdef ZORVEX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct Mapping {
    uint8_t* base;
    size_t length;  // the whole mapping, guard pages included
    size_t size;    // what the caller asked for
};

std::mutex& mappingsMutex() {
    static auto* m = new std::mutex;  // outlives the static destructors, which free blocks too
    return *m;
}

std::map<void*, Mapping>& mappings() {
    static auto* m = new std::map<void*, Mapping>;
    return *m;
}

size_t pageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The bytes past the caller's end up to the end of its last page.
void poisonTail(uint8_t* block, size_t size, size_t span, bool poison) {
#ifdef ZORVEX_ASAN
    if (span > size) {
        if (poison) {
            ASAN_POISON_MEMORY_REGION(block + size, span - size);
        } else {
            ASAN_UNPOISON_MEMORY_REGION(block + size, span - size);
        }
    }
#else
    (void)block, (void)size, (void)span, (void)poison;
#endif
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect) {
    if (address != nullptr || size == 0 || allocationType != (MEM_COMMIT | MEM_RESERVE) || protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t page = pageSize();
    if (size > SIZE_MAX - 3 * page) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t span = (size + page - 1) / page * page;
    const size_t length = span + 2 * page;
    void* mapped = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(mapped);
    uint8_t* block = base + page;
    if (mprotect(block, span, PROT_READ | PROT_WRITE) != 0) {
        munmap(mapped, length);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    poisonTail(block, size, span, true);
    std::lock_guard<std::mutex> lock(mappingsMutex());
    mappings()[block] = Mapping{base, length, size};
    return block;
}

BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType) {
    if (address == nullptr || size != 0 || freeType != MEM_RELEASE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Mapping m{};
    {
        std::lock_guard<std::mutex> lock(mappingsMutex());
        const auto it = mappings().find(address);
        if (it == mappings().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        m = it->second;
        mappings().erase(it);
    }
    // The shadow of pages given back stays clean for whatever is mapped there next.
    poisonTail(static_cast<uint8_t*>(address), m.size, m.length - 2 * pageSize(), false);
    munmap(m.base, m.length);
    return TRUE;
}

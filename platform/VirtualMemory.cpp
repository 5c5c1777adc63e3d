// Blocks of pages straight from the kernel, as VirtualAlloc gives them on
// Windows: frames of hundreds of MiB need no heap. A block is committed at
// the call, as Windows charges it to its commit limit there: the kernel's
// commit accounting is charged (no MAP_NORESERVE) and refuses what its
// overcommit policy cannot grant, and a block is refused here when with
// those held it would pass the host's memory and swap, or when it and the
// pages of those held not yet backed would pass what the host can give now
// (platform/HostMemory.h): a kernel that overcommits grants such a block
// and then kills the process as the frames touch it. Each block lies
// between two inaccessible pages, so that a copy past either end faults;
// under the address sanitizer the bytes between the block's end and its
// last page's end are poisoned too, so that an overrun by one byte is
// reported. The sanitizer's heap would mark the shadow of every such block
// twice over (at its mapping and at its free), which cost a large-sensor
// case more than its frames did.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/FrameMemoryLimit.h"
#include "platform/HostMemory.h"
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

// Pages held by the blocks (those being mapped too), under mappingsMutex.
size_t heldBytes = 0;
std::atomic<size_t> testLimit{SIZE_MAX};

// Where the host's figures are read, under mappingsMutex.
std::string& hostRoot() {
    static auto* root = new std::string;
    return *root;
}

size_t pageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// Pages of the blocks mapped that the kernel backs already, under
// mappingsMutex: those the host's available memory no longer counts.
size_t backedBytes() {
    const size_t page = pageSize();
    size_t backed = 0;
    unsigned char resident[1024];
    for (const auto& entry : mappings()) {
        const size_t span = entry.second.length - 2 * page;
        auto* block = static_cast<uint8_t*>(entry.first);
        for (size_t at = 0; at < span; at += sizeof resident * page) {
            const size_t length = std::min(span - at, sizeof resident * page);
            if (mincore(block + at, length, resident) != 0) continue;
            for (size_t i = 0; i < length / page; ++i) backed += (resident[i] & 1u) * page;
        }
    }
    return backed;
}

// Takes `span` bytes into what is held, or answers false when they do not fit.
bool reserve(size_t span) {
    const size_t limit = testLimit.load();
    std::string root;
    {
        std::lock_guard<std::mutex> lock(mappingsMutex());
        root = hostRoot();
    }
    // Read outside the lock: a block reserved meanwhile counts in what is held.
    const platform::memory::HostFigures host = platform::memory::readHostFigures(root);
    std::lock_guard<std::mutex> lock(mappingsMutex());
    const uint64_t most = std::min<uint64_t>(host.total, limit);
    if (span > most || heldBytes > most - span || span > host.room) return false;
    // The blocks held take from the room only as far as their pages are not
    // backed yet; counting them whole is enough when they fit so.
    if (heldBytes > host.room - span && heldBytes - std::min(heldBytes, backedBytes()) > host.room - span) {
        return false;
    }
    heldBytes += span;
    return true;
}

void unreserve(size_t span) {
    std::lock_guard<std::mutex> lock(mappingsMutex());
    heldBytes -= span;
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
    if (!reserve(span)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Inaccessible pages are not charged; making the block writable charges
    // its pages, or fails.
    void* mapped = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        unreserve(span);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(mapped);
    uint8_t* block = base + page;
    if (mprotect(block, span, PROT_READ | PROT_WRITE) != 0) {
        munmap(mapped, length);
        unreserve(span);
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
        heldBytes -= m.length - 2 * pageSize();
    }
    // The shadow of pages given back stays clean for whatever is mapped there next.
    poisonTail(static_cast<uint8_t*>(address), m.size, m.length - 2 * pageSize(), false);
    munmap(m.base, m.length);
    return TRUE;
}

namespace platform {
namespace memory {

size_t held() {
    std::lock_guard<std::mutex> lock(mappingsMutex());
    return heldBytes;
}

void setLimit(size_t bytes) { testLimit.store(bytes); }

void setHostFiles(const std::string& root) {
    std::lock_guard<std::mutex> lock(mappingsMutex());
    hostRoot() = root;
}

}  // namespace memory
}  // namespace platform

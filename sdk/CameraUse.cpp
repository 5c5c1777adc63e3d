#include "sdk/CameraUse.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/win32.h"
#include "core/CYDEV.h"

namespace {

constexpr DWORD RETIRE_POLL_MS = 2;

std::atomic<uint32_t> users[MAXDEVICE];
std::atomic<uint8_t> retiring[MAXDEVICE];
// Set at exit and never cleared: a release's retire, which ends with the
// release, must not open the record again.
std::atomic<uint8_t> retiredAtExit[MAXDEVICE];
thread_local uint32_t ownUses[MAXDEVICE] = {};  // the calling thread's share of `users`

}  // namespace

CameraUse::CameraUse(uint32_t index, const void* handle) : index_(index) {
    if (index_ >= MAXDEVICE) return;
    users[index_].fetch_add(1);
    ++ownUses[index_];
    const CYDEV& d = cydev[index_];
    granted_ = !CameraRetiring(index_) && handle != nullptr && d.handle.load() == handle && d.qcam.load() != nullptr;
}

CameraUse::~CameraUse() {
    if (index_ >= MAXDEVICE) return;
    --ownUses[index_];
    users[index_].fetch_sub(1);
}

CameraRetire::CameraRetire(uint32_t index) : index_(index) {
    if (index_ < MAXDEVICE) retiring[index_].store(1);
}

// One zero is enough: the retire flag is up, so every use that counts itself
// after it is refused. The count is not read a second time, as a refused
// use still counts itself for its moment, and a caller polling in a loop
// would then make a drained record look busy (and its objects kept).
bool CameraRetire::waitForUsers(uint32_t timeoutMs) {
    if (index_ >= MAXDEVICE) return true;
    const double until = platform::clock::nowMs() + timeoutMs;
    while (users[index_].load() != 0) {
        if (platform::clock::nowMs() >= until) return false;
        Sleep(RETIRE_POLL_MS);
    }
    return true;
}

CameraRetire::~CameraRetire() {
    if (index_ < MAXDEVICE) retiring[index_].store(0);
}

// Real time: the process is ending, whatever pace the library's clock keeps.
bool RetireAtExit(uint32_t index, uint32_t realMs) {
    if (index >= MAXDEVICE) return true;
    retiredAtExit[index].store(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (users[index].load() > ownUses[index]) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(RETIRE_POLL_MS));
    }
    return true;
}

uint32_t CameraUsers(uint32_t index) { return index < MAXDEVICE ? users[index].load() : 0; }

bool CameraRetiring(uint32_t index) {
    return index < MAXDEVICE && (retiring[index].load() != 0 || retiredAtExit[index].load() != 0);
}

#include "sdk/LibraryThreads.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/ExitSteps.h"
#include "sdk/Quit.h"

namespace {

constexpr std::chrono::milliseconds EXIT_POLL{5};

std::atomic<uint32_t> running{0};
thread_local bool onLibraryThread = false;

bool defaultLauncher(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::atomic<LibraryThreadLauncher> launcher{defaultLauncher};

}  // namespace

// The exit step is registered once a thread may run, long after the device
// table was built, so it runs before the table's destructor.
bool StartLibraryThread(std::function<void()> body) {
    static std::once_flag registered;
    std::call_once(registered, [] { platform::addExitStep(platform::ExitStage::Library, ExitLibrary); });
    running.fetch_add(1);
    auto counted = [body = std::move(body)] {
        onLibraryThread = true;
        body();
        running.fetch_sub(1);
    };
    if (launcher.load()(std::move(counted))) return true;
    running.fetch_sub(1);
    return false;
}

uint32_t LibraryThreadsRunning() { return running.load(); }

bool OnLibraryThread() { return onLibraryThread; }

// Real time: the process may be ending, whatever pace the library's clock keeps.
bool WaitForLibraryThreads(uint32_t realMs) {
    const uint32_t own = onLibraryThread ? 1 : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (running.load() > own) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(EXIT_POLL);
    }
    return true;
}

void SetLibraryThreadLauncher(LibraryThreadLauncher replacement) {
    launcher = replacement != nullptr ? replacement : defaultLauncher;
}

#include "sdk/LibraryThreads.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "sdk/Callbacks.h"

namespace {

// Workers poll every 20 ms and the hot-plug thread every few; a pass that
// is talking to a device may take longer. Real time: the process is ending,
// whatever pace the library's clock keeps.
constexpr std::chrono::seconds EXIT_WAIT{5};
constexpr std::chrono::milliseconds EXIT_POLL{5};

std::atomic<uint32_t> running{0};

bool defaultLauncher(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::atomic<LibraryThreadLauncher> launcher{defaultLauncher};

// Registered on the first start, after the device table was built, so it
// runs before the table's destructor.
void stopAtExit() {
    zcallback::quit = 1;
    const auto until = std::chrono::steady_clock::now() + EXIT_WAIT;
    while (running.load() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(EXIT_POLL);
}

}  // namespace

bool StartLibraryThread(std::function<void()> body) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(stopAtExit); });
    running.fetch_add(1);
    auto counted = [body = std::move(body)] {
        body();
        running.fetch_sub(1);
    };
    if (launcher.load()(std::move(counted))) return true;
    running.fetch_sub(1);
    return false;
}

uint32_t LibraryThreadsRunning() { return running.load(); }

void SetLibraryThreadLauncher(LibraryThreadLauncher replacement) {
    launcher = replacement != nullptr ? replacement : defaultLauncher;
}

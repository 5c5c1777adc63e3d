// Records every callback the library makes: handle, event, parameter,
// pointer, the calling thread and the platform tick.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "zorvex.h"

namespace capturetest {

struct Event {
    void* handle;
    uint32_t event;
    uint64_t param;
    void* ptr;
    std::thread::id thread;
    uint32_t tick;
};

class CallbackRecorder {
public:
    static uint32_t callback(zorvex_handle* handle, uint32_t event, uint64_t param, void* ptr) {
        std::lock_guard<std::mutex> lock(mutex());
        events().push_back({handle, event, param, ptr, std::this_thread::get_id(), timeGetTime()});
        return 0;
    }

    static std::vector<Event> all() {
        std::lock_guard<std::mutex> lock(mutex());
        return events();
    }

    static std::vector<Event> of(uint32_t event) {
        std::vector<Event> matching;
        for (const Event& e : all()) {
            if (e.event == event) matching.push_back(e);
        }
        return matching;
    }

    static std::vector<Event> of(uint32_t event, uint64_t param) {
        std::vector<Event> matching;
        for (const Event& e : all()) {
            if (e.event == event && e.param == param) matching.push_back(e);
        }
        return matching;
    }

    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        events().clear();
    }

    // Polls until `done` holds or `realMs` real milliseconds have passed.
    static bool waitFor(const std::function<bool()>& done, int realMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Event>& events() {
        static std::vector<Event> e;
        return e;
    }
};

}  // namespace capturetest

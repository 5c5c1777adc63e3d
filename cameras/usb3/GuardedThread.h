// A camera's helper thread that an exposure start replaces while a cancel or
// a close on another thread may join it: the replacement and the join go
// through one lock, and the thread itself never takes it.
#pragma once

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

class GuardedThread {
public:
    GuardedThread() = default;
    GuardedThread(const GuardedThread&) = delete;
    GuardedThread& operator=(const GuardedThread&) = delete;
    ~GuardedThread() { Join(); }

    // Joins the thread before (an ended one, as its creator claimed), then
    // starts f(args...); false when no thread could be started.
    template <class F, class... Args>
    bool Start(F&& f, Args&&... args) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) thread_.join();
        try {
            thread_ = std::thread(std::forward<F>(f), std::forward<Args>(args)...);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Join() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::thread thread_;
};

#include "sim/bus/Worker.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>

#include "platform/Clock.h"

namespace sim {

struct Worker::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    std::multimap<uint64_t, std::function<void()>> timers;  // due platform ns -> task
    uint64_t posted = 0;
    uint64_t done = 0;
    bool stopping = false;
    bool finished = false;
};

namespace {
// A timer wait wakes at least this often (real time) so that a change of the
// clock's scale while waiting is noticed.
constexpr std::chrono::milliseconds kTimerRecheck{20};
}  // namespace

Worker::Worker(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
    thread_ = std::thread(&Worker::run, state_);
    threadId_ = thread_.get_id();
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

Worker::~Worker() { stop(); }

// Posting works on its own reference to the state: the task may destroy this
// worker before post() has returned.
void Worker::post(std::function<void()> task) {
    std::shared_ptr<State> s = state_;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->stopping) return;
        s->tasks.push_back(std::move(task));
        ++s->posted;
    }
    s->cv.notify_all();
}

void Worker::postAfterMs(double ms, std::function<void()> task) {
    // NaN and negative delays run at once; absurd ones wait about 30 years.
    double delayMs = ms > 0 ? std::min(ms, 1e12) : 0.0;
    uint64_t due = platform::clock::nowNs() + static_cast<uint64_t>(delayMs * 1e6);
    std::shared_ptr<State> s = state_;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->stopping) return;
        s->timers.emplace(due, std::move(task));
    }
    s->cv.notify_all();
}

void Worker::drain() {
    if (onWorkerThread()) return;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    uint64_t target = s.posted;
    s.cv.wait(lock, [&] { return s.done >= target || s.finished; });
}

void Worker::stop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->cv.notify_all();
    if (onWorkerThread()) {
        // Cannot join itself: the thread leaves its loop after this task and
        // keeps the state alive until then. A joiner already inside stop()
        // holds the mutex and joins once this task returns.
        std::unique_lock<std::mutex> lock(joinMutex_, std::try_to_lock);
        if (lock.owns_lock() && thread_.joinable()) thread_.detach();
        return;
    }
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

bool Worker::onWorkerThread() const { return std::this_thread::get_id() == threadId_; }

void Worker::run(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        std::function<void()> task;
        bool queued = !s.tasks.empty();
        if (queued) {
            task = std::move(s.tasks.front());
            s.tasks.pop_front();
        } else if (!s.timers.empty()) {
            uint64_t now = platform::clock::nowNs();
            auto first = s.timers.begin();
            if (first->first <= now) {
                task = std::move(first->second);
                s.timers.erase(first);
            } else {
                auto deadline = std::min(platform::clock::deadlineAfterNs(first->first - now),
                                         std::chrono::steady_clock::now() + kTimerRecheck);
                s.cv.wait_until(lock, deadline);
                continue;
            }
        } else {
            s.cv.wait(lock);
            continue;
        }
        lock.unlock();
        task();
        task = nullptr;  // whatever it holds is released off the lock
        lock.lock();
        if (queued) {
            ++s.done;
            s.cv.notify_all();
        }
    }
    // Dropped tasks are destroyed off the lock: they may hold references whose
    // release reaches back into a device.
    std::deque<std::function<void()>> tasks;
    std::multimap<uint64_t, std::function<void()>> timers;
    tasks.swap(s.tasks);
    timers.swap(s.timers);
    lock.unlock();
    tasks.clear();
    timers.clear();
    lock.lock();
    s.finished = true;
    lock.unlock();
    s.cv.notify_all();
}

}  // namespace sim

// The thread of a simulated device: runs posted tasks in order and timers on
// the platform clock. Requests that a device leaves pending are completed
// from here, never from the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class Worker {
public:
    explicit Worker(std::string name);
    ~Worker();  // stops and joins
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    const std::string& name() const { return name_; }
    // Tasks run in the order they were posted; after stop() they are dropped.
    void post(std::function<void()> task);
    // Runs the task once `ms` platform milliseconds have passed; timers due
    // at the same instant run in the order they were posted.
    void postAfterMs(double ms, std::function<void()> task);
    // Waits until everything already posted (not timers) has run; for tests.
    // Returns at once on the worker thread itself or once stopped.
    void drain();
    // Drops what is queued, lets the running task finish and joins. Safe from
    // any thread, the worker's own included (a task may drop the last
    // reference to the device that owns this worker).
    void stop();
    bool onWorkerThread() const;

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    const std::string name_;
    // Shared with the thread, which may outlive this object when it is
    // destroyed from one of its own tasks.
    std::shared_ptr<State> state_;
    std::mutex joinMutex_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace sim

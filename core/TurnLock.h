// A recursive lock that callers take in the order they asked for it. The
// record's locks are held across camera commands by one thread while
// another calls again and again (a capture loop whose reads fail at once):
// with a plain mutex the thread that lets go takes the lock again before a
// waiting setter wakes, and the setter waits for as many rounds as the loop
// runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TurnLock {
public:
    TurnLock() = default;
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;

    void lock();
    void unlock();
    // Taken only when no other thread holds or waits for it.
    bool try_lock();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t next_ = 0;     // the turn the next caller draws
    uint64_t serving_ = 0;  // the turn that holds or may take the lock
    std::thread::id owner_;
    uint32_t depth_ = 0;
};

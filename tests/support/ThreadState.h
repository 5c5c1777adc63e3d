// Where another thread of the test stands, by its state in /proc: a call that
// waits for a lock sleeps in the kernel, and no clock tells when it got there.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/Wait.h"

namespace test {

// The calling thread's id, for asleep().
inline pid_t threadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether the thread sleeps in the kernel (a wait for a lock or a sleep).
inline bool asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// Waits until the thread (its id in `tid`, 0 until it is known) sleeps at
// three looks in a row while `where` holds: where nothing but a lock stops
// it, it waits for that lock. False when `ended` holds first, or after `ms`
// (as waitFor).
inline bool waitAsleep(const std::atomic<pid_t>& tid, const std::function<bool()>& where,
                       const std::function<bool()>& ended, double ms) {
    int looks = 0;
    bool over = false;
    waitFor(
        [&] {
            over = ended();
            const pid_t t = tid.load();
            looks = !over && t != 0 && where() && asleep(t) ? looks + 1 : 0;
            return over || looks == 3;
        },
        ms);
    return looks == 3;
}

}  // namespace test

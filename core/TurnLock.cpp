#include "core/TurnLock.h"

void TurnLock::lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ != 0 && owner_ == self) {
        ++depth_;
        return;
    }
    const uint64_t mine = next_++;
    turn_.wait(guard, [&] { return serving_ == mine; });
    owner_ = self;
    depth_ = 1;
}

void TurnLock::unlock() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (--depth_ != 0) return;
        owner_ = std::thread::id();
        ++serving_;
    }
    turn_.notify_all();
}

bool TurnLock::try_lock() {
    const std::lock_guard<std::mutex> guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ != 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    if (depth_ != 0 || next_ != serving_) return false;
    ++next_;
    owner_ = self;
    depth_ = 1;
    return true;
}

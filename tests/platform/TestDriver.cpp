#include "TestDriver.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"

namespace platformtest {

GUID testGuid(uint32_t n) { return GUID{0x7E570000u + n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}; }

void TestDriver::answer(Mode mode, uint32_t status, uint32_t bytes, std::string data) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    status_ = status;
    bytes_ = bytes;
    data_ = std::move(data);
}

void TestDriver::rejectWith(DWORD error) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = Mode::Reject;
    rejectError_ = error;
}

void TestDriver::setCancelBytes(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelBytes_ = bytes;
}

namespace {
void writeOutput(const platform::Irp& irp, const std::string& data) {
    if (data.empty()) return;
    std::memcpy(irp.outBuffer, data.data(), std::min<size_t>(data.size(), irp.outLength));
}
}  // namespace

void TestDriver::setDispatchDelay(std::chrono::microseconds delay) { dispatchDelayUs_.store(delay.count()); }

platform::DispatchResult TestDriver::dispatch(const std::shared_ptr<platform::Irp>& irp) {
    if (int64_t us = dispatchDelayUs_.load()) std::this_thread::sleep_for(std::chrono::microseconds(us));
    std::lock_guard<std::mutex> lock(mutex_);
    Seen s{irp->file, irp->inBuffer, irp->outBuffer};
    if (OVERLAPPED* ov = irp->overlapped) {
        s.internal = ov->Internal;
        s.internalHigh = ov->InternalHigh;
        s.eventSignalled = ov->hEvent != nullptr && WaitForSingleObject(ov->hEvent, 0) == WAIT_OBJECT_0;
    }
    seen_.push_back(s);
    switch (mode_) {
    case Mode::Complete:
        writeOutput(*irp, data_);
        irp->complete(status_, bytes_);
        return platform::DispatchResult::completed();
    case Mode::Pend:
        pending_.push_back(irp);
        changed_.notify_all();
        return platform::DispatchResult::pending();
    case Mode::Reject:
        break;
    }
    return platform::DispatchResult::rejected(rejectError_);
}

void TestDriver::cancelFile(const platform::FileObject* file) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelCalls_.push_back(file);
    for (auto it = pending_.begin(); it != pending_.end();) {
        if ((*it)->file == file) {
            (*it)->complete(STATUS_CANCELLED, cancelBytes_);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

bool TestDriver::waitPending(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, platform::clock::deadlineAfterMs(20000),
                               [&] { return pending_.size() >= count; });
}

bool TestDriver::completeOldest(uint32_t status, uint32_t bytes, const std::string& data) {
    std::shared_ptr<platform::Irp> irp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.empty()) return false;
        irp = pending_.front();
        pending_.pop_front();
    }
    writeOutput(*irp, data);
    return irp->complete(status, bytes);
}

std::vector<TestDriver::Seen> TestDriver::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<const platform::FileObject*> TestDriver::cancelCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelCalls_;
}

size_t TestDriver::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

}  // namespace platformtest

// A kernel driver for the stand-in's tests: answers each packet as told
// (complete at once, keep pending, reject) and lets the test complete the
// pending ones from a thread it controls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DeviceObject.h"

namespace platformtest {

// A GUID of its own for each test class.
GUID testGuid(uint32_t n);

class TestDriver : public platform::DeviceObject {
public:
    enum class Mode { Complete, Pend, Reject };

    // How the following packets are answered. Complete writes `data` into the
    // output buffer first and completes with (status, bytes).
    void answer(Mode mode, uint32_t status = STATUS_SUCCESS, uint32_t bytes = 0, std::string data = "");
    void rejectWith(DWORD error);
    // Bytes a cancelled packet reports as already moved.
    void setCancelBytes(uint32_t bytes);
    // Makes dispatch dawdle before it queues a packet (widens races with a close).
    void setDispatchDelay(std::chrono::microseconds delay);

    platform::DispatchResult dispatch(const std::shared_ptr<platform::Irp>& irp) override;
    void cancelFile(const platform::FileObject* file) override;

    // Waits (platform clock, bounded) until at least `count` packets are pending.
    bool waitPending(size_t count);
    // Completes the oldest pending packet after writing `data` to its output buffer.
    bool completeOldest(uint32_t status, uint32_t bytes, const std::string& data = "");

    // What the driver saw when a packet arrived.
    // (No packet is kept: a packet holds its file, which holds this driver.)
    struct Seen {
        const platform::FileObject* file = nullptr;
        void* inBuffer = nullptr;
        void* outBuffer = nullptr;
        ULONG_PTR internal = 0;
        ULONG_PTR internalHigh = 0;
        bool eventSignalled = false;  // manual-reset events only: peeking consumes nothing
    };
    std::vector<Seen> seen() const;
    std::vector<const platform::FileObject*> cancelCalls() const;
    size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Mode mode_ = Mode::Complete;
    uint32_t status_ = STATUS_SUCCESS;
    uint32_t bytes_ = 0;
    std::string data_;
    DWORD rejectError_ = ERROR_NOT_SUPPORTED;
    uint32_t cancelBytes_ = 0;
    std::atomic<int64_t> dispatchDelayUs_{0};
    std::deque<std::shared_ptr<platform::Irp>> pending_;
    std::vector<Seen> seen_;
    std::vector<const platform::FileObject*> cancelCalls_;
};

// Runs `body` on a thread that is joined when this goes out of scope.
class Background {
public:
    template <class F>
    explicit Background(F body) : thread_(std::move(body)) {}
    ~Background() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace platformtest

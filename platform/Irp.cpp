#include "platform/Completion.h"
#include "platform/DeviceObject.h"

namespace platform {

namespace completion {
namespace {
struct Signal {
    std::mutex mutex;
    std::condition_variable cv;
};
Signal& signal() {
    static Signal* s = new Signal;  // outlives static destructors
    return *s;
}
}  // namespace

void notifyAll() {
    Signal& s = signal();
    { std::lock_guard<std::mutex> lock(s.mutex); }
    s.cv.notify_all();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
    Signal& s = signal();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!done()) {
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            s.cv.wait(lock);
        } else if (s.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            return done();
        }
    }
    return true;
}
}  // namespace completion

Irp::Irp(DWORD c, void* in, DWORD inLen, void* out, DWORD outLen, OVERLAPPED* ov, const FileObject* f)
    : code(c), inBuffer(in), inLength(inLen), outBuffer(out), outLength(outLen), overlapped(ov), file(f) {}

bool Irp::complete(uint32_t ntStatus, uint32_t count) {
    // Claim the completion first so that two completers never both write.
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    bytes_.store(count, std::memory_order_relaxed);
    status_.store(ntStatus, std::memory_order_relaxed);
    // Once Internal reads complete the caller may free the OVERLAPPED, so its
    // event is read before.
    HANDLE event = nullptr;
    if (overlapped != nullptr) {
        event = overlapped->hEvent;
        __atomic_store_n(&overlapped->InternalHigh, static_cast<ULONG_PTR>(count), __ATOMIC_RELAXED);
        __atomic_store_n(&overlapped->Internal, static_cast<ULONG_PTR>(ntStatus), __ATOMIC_RELEASE);
    }
    // The event before the packet reads complete: a caller that waited for
    // the packet (a handle opened without FILE_FLAG_OVERLAPPED) finds it set.
    if (event != nullptr) SetEvent(event);
    done_.store(true, std::memory_order_release);
    completion::notifyAll();
    return true;
}

void Irp::waitComplete() const {
    completion::waitUntil([this] { return isComplete(); }, std::chrono::steady_clock::time_point::max());
}

}  // namespace platform
